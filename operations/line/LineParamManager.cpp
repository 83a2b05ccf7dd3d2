/*
 * Checks a groove's record and the tool chosen for it. The first check that fails ends the run and
 * its result is returned; 0 means accepted.
 */
#include "operations/line/LineParamManager.h"

#include "libraries/LibraryManager.h"
#include "common/MessageIds.h"

#include <algorithm>

int CLineParamManager::Validate(QString& strMessage)
{
    if (IsSamePoint())
        return Fail(MessageId::StartEqualsEnd, strMessage);
    if (m_bChamferEdge) {
        if (const int id = CheckChamferWidth(m_dChamferWidth, strMessage))
            return id;
        const double largest = CLibraryManager::GetInstance()->GetLargestToolDiameter();
        // With a largest tool of 10, a groove 12 wide is refused and one 10 wide passes.
        if (IsGrooveTooWide(largest))
            return FailWithLength(MessageId::GrooveWidthTooLarge, largest, true, strMessage);
    }
    if (IsDepthInvalid())
        return Fail(MessageId::DepthNotPositive, strMessage);
    if (IsToolUpHeightInvalid())
        return Fail(MessageId::UpHeightNotPositive, strMessage);
    return 0;
}

double CLineParamManager::GetChamferOvershoot() const
{
    // Half the width reaches from either edge to the middle: with a general overshoot of 5, a
    // width of 6 gives 3 and a width of 20 gives 5.
    return std::clamp(m_dWidth / 2.0, 0.0, CAbstractParamManager::GetChamferOvershoot());
}

int CLineParamManager::CheckTool(int nToolType, double, double dToolEffectLength, QString& strMessage)
{
    if (m_bChamferEdge)
        return RequireChamferTool(nToolType, strMessage);
    return IsTooDeep(dToolEffectLength) ? Fail(MessageId::ToolCannotCutDepth, strMessage) : 0;
}
