/*
 * Checks a chamfer record and stops at the first fault, so only one message is reported; zero
 * means that no check failed.
 */
#include "operations/chamfer/ChamferParamManager.h"

#include "common/MessageIds.h"

int CChamferParamManager::Validate(QString& strMessage)
{
    if (IsSamePoint())
        return Fail(MessageId::StartEqualsEnd, strMessage);
    // The page puts the chamfer width into the width as well.
    if (const int id = CheckChamferWidth(m_dWidth, strMessage))
        return id;
    if (IsToolUpHeightInvalid())
        return Fail(MessageId::UpHeightNotPositive, strMessage);
    return 0;
}

// The tool type alone decides; diameter and effective length are ignored.
int CChamferParamManager::CheckTool(int nToolType, double, double, QString& strMessage)
{
    return RequireChamferTool(nToolType, strMessage);
}
