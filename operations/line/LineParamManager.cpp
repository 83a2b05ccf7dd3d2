#include "operations/line/LineParamManager.h"

#include "libraries/LibraryManager.h"
#include "libraries/ToolSpec.h"
#include "operations/chamfer/ChamferWidthCheck.h"

using ChamferCheck::Fail;

int CLineParamManager::Validate(QString& strMessage)
{
    if (IsSamePoint())
        return Fail(MessageId::StartEqualsEnd, strMessage);
    if (m_bChamferEdge) {
        if (const int id = ChamferCheck::Width(m_dChamferWidth, strMessage))
            return id;
        const double largest = CLibraryManager::GetInstance()->GetLargestToolDiameter();
        if (IsGrooveTooWide(largest)) {
            strMessage = FormatMessage(MessageId::GrooveWidthTooLarge, largest);
            return MessageId::GrooveWidthTooLarge;
        }
    }
    if (IsDepthInvalid())
        return Fail(MessageId::DepthNotPositive, strMessage);
    if (IsToolUpHeightInvalid())
        return Fail(MessageId::UpHeightNotPositive, strMessage);
    return 0;
}

int CLineParamManager::CheckTool(int nToolType, double, double dToolEffectLength, QString& strMessage)
{
    if (m_bChamferEdge)
        return nToolType != TOOL_TYPE_CHAMFER ? Fail(MessageId::SelectChamferTool, strMessage) : 0;
    return IsTooDeep(dToolEffectLength) ? Fail(MessageId::ToolCannotCutDepth, strMessage) : 0;
}
