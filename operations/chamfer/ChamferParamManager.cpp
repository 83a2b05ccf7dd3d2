#include "operations/chamfer/ChamferParamManager.h"

#include "libraries/ToolSpec.h"
#include "operations/chamfer/ChamferWidthCheck.h"

using ChamferCheck::Fail;

int CChamferParamManager::Validate(QString& strMessage)
{
    if (IsSamePoint())
        return Fail(MessageId::StartEqualsEnd, strMessage);
    // The page puts the chamfer width into the width as well.
    if (const int id = ChamferCheck::Width(m_dWidth, strMessage))
        return id;
    if (IsToolUpHeightInvalid())
        return Fail(MessageId::UpHeightNotPositive, strMessage);
    return 0;
}

int CChamferParamManager::CheckTool(int nToolType, double, double, QString& strMessage)
{
    return nToolType != TOOL_TYPE_CHAMFER ? Fail(MessageId::SelectChamferTool, strMessage) : 0;
}
