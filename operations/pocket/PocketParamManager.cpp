/*
 * Checks a pocket's record and, separately, the tool chosen for it. Validate goes from the shape
 * to the chamfer and then to the heights, stopping at the first failure; 0 means accepted. The
 * limits for a chamfer come from the pocket's own size and the largest tool in the library.
 */
#include "operations/pocket/PocketParamManager.h"

#include "common/MessageIds.h"
#include "common/Units.h"
#include "libraries/LibraryManager.h"

#include <algorithm>
#include <cmath>

int CPocketParamManager::Validate(QString& strMessage)
{
    // The shape comes first because later steps build on it: GetChamferOvershoot takes the corner
    // differences with their sign and so relies on the corners being in order.
    if (const int id = ValidateShape(strMessage))
        return id;
    if (m_bChamferEdge) {
        if (const int id = ValidateChamferEdge(strMessage))
            return id;
    }
    if (IsDepthInvalid())
        return Fail(MessageId::DepthNotPositive, strMessage);
    if (IsToolUpHeightInvalid())
        return Fail(MessageId::UpHeightNotPositive, strMessage);
    return 0;
}

int CPocketParamManager::ValidateShape(QString& strMessage) const
{
    switch (m_nShapeType) {
    case ShapeType::Rectangle:
        if (IsZeroSizeRect())
            return Fail(MessageId::RectangleSideZero, strMessage);
        if (IsCornerOrderReversed())
            return Fail(MessageId::ReorderRectangleCorners, strMessage);
        if (IsSmallerThanShank())
            return FailWithLength(MessageId::SideTooShort, m_dShankDiameter, false, strMessage);
        return 0;
    case ShapeType::Circle:
        return IsZeroRadius() ? Fail(MessageId::CircleDiameterZero, strMessage) : 0;
    default:
        return IsZeroRadius() ? Fail(MessageId::EllipseSideZero, strMessage) : 0;
    }
}

int CPocketParamManager::ValidateChamferEdge(QString& strMessage) const
{
    if (const int id = CheckChamferWidth(m_dChamferWidth, strMessage))
        return id;
    const double limit = GetCornerRLimit();
    if (IsCornerRTooLarge(limit))
        return FailWithLength(MessageId::CornerRadiusTooLarge, limit, true, strMessage);
    return 0;
}

double CPocketParamManager::GetCornerRLimit() const
{
    const double width = m_vEnd.x - m_vStart.x;
    const double height = m_vEnd.y - m_vStart.y;
    // Sides are compared by magnitude but kept with their sign, which is dropped below, so the
    // order of the corners does not affect the limit.
    const double side = std::fabs(width) < std::fabs(height) ? width : height;
    const double largestTool = CLibraryManager::GetInstance()->GetLargestToolDiameter();
    // A pocket of 40 by 20 with a largest tool of 16 allows min(10, 8) = 8; with a largest tool of
    // 30 the side decides and the limit is 10.
    return std::min(std::fabs(side) / 2.0, largestTool / 2.0);
}

// Circles and ellipses pass whatever corner radius the record holds.
bool CPocketParamManager::IsCornerRTooLarge(double limit) const
{
    // The limit is half a difference of corners: a radius equal to it within the tolerance fits.
    return m_nShapeType == ShapeType::Rectangle && IsGreater(m_dCornerR, limit);
}

double CPocketParamManager::GetChamferOvershoot() const
{
    // A rectangle's sides are halved, but the size of a circle or ellipse already holds radii: 40
    // by 20 gives 10, radii of 15 and 8 give 8.
    const double half = m_nShapeType == ShapeType::Rectangle
                            ? std::min(m_vEnd.x - m_vStart.x, m_vEnd.y - m_vStart.y) / 2.0
                            : std::min(m_vSize.x, m_vSize.y);
    // The general overshoot is the upper bound, and a negative half becomes 0.
    return std::clamp(half, 0.0, CAbstractParamManager::GetChamferOvershoot());
}

int CPocketParamManager::CheckTool(int nToolType, double dToolDiameter, double dToolEffectLength,
                                   QString& strMessage)
{
    // A chamfer is judged by the tool's type alone; the depth and size checks below apply to
    // cutting tools.
    if (m_bChamferEdge)
        return RequireChamferTool(nToolType, strMessage);
    if (IsTooDeep(dToolEffectLength))
        return Fail(MessageId::ToolCannotCutDepth, strMessage);
    // Circles and ellipses share the same size test and differ only in the message.
    switch (m_nShapeType) {
    case ShapeType::Rectangle:
    case ShapeType::RoundRectangle:
        return IsToolTooLarge(dToolDiameter) ? Fail(MessageId::ToolCannotCutSize, strMessage) : 0;
    case ShapeType::Circle:
        return IsCircleTooSmall(dToolDiameter) ? Fail(MessageId::ToolCannotCutSizeAlt, strMessage) : 0;
    default:
        return IsCircleTooSmall(dToolDiameter) ? Fail(MessageId::ToolCannotCutSize, strMessage) : 0;
    }
}
