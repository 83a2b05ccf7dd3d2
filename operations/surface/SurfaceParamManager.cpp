#include "operations/surface/SurfaceParamManager.h"

#include "common/MessageIds.h"

int CSurfaceParamManager::Validate(QString& strMessage)
{
    if (IsZeroSizeRect())
        return Fail(MessageId::RectangleSideZero, strMessage);
    if (IsCornerOrderReversed())
        return Fail(MessageId::ReorderRectangleCorners, strMessage);
    // A depth of 0 skims the top; below it the job would face nothing and raise the Z origin.
    if (m_dDepth < 0.0)
        return Fail(MessageId::DepthNotPositive, strMessage);
    if (IsToolUpHeightInvalid())
        return Fail(MessageId::UpHeightNotPositive, strMessage);
    return 0;
}

int CSurfaceParamManager::CheckTool(int, double dToolDiameter, double dToolEffectLength, QString& strMessage)
{
    if (IsTooDeep(dToolEffectLength))
        return Fail(MessageId::ToolCannotCutDepth, strMessage);
    // The tool must fit the area's shorter side.
    if (IsToolTooLarge(dToolDiameter))
        return Fail(MessageId::ToolCannotCutSize, strMessage);
    return 0;
}
