/*
 * Checks the record of a cut-out and stops at the first broken rule, returning its message id and
 * filling in the text; 0 means that no rule is broken. The tool is checked in a separate call that
 * depends on the same chamfer flag.
 */
#include "operations/cutout/CutOutParamManager.h"

#include "common/MessageIds.h"
#include "common/Units.h"

#include <algorithm>

int CCutOutParamManager::Validate(QString& strMessage)
{
    if (const int id = ValidateShape(strMessage))
        return id;
    if (m_bChamferEdge) {
        if (const int id = CheckChamferWidth(m_dChamferWidth, strMessage))
            return id;
    }
    if (IsDepthInvalid())
        return Fail(MessageId::DepthNotPositive, strMessage);
    if (IsToolUpHeightInvalid())
        return Fail(MessageId::UpHeightNotPositive, strMessage);
    return 0;
}

int CCutOutParamManager::ValidateShape(QString& strMessage) const
{
    switch (m_nShapeType) {
    case ShapeType::Rectangle:
    case ShapeType::RoundRectangle:
        if (IsZeroSizeRect())
            return Fail(MessageId::RectangleSideZero, strMessage);
        // Has to come before the rounding test, which takes end minus start as side lengths and
        // would get negative ones from reversed corners.
        if (IsCornerOrderReversed())
            return Fail(MessageId::ReorderRectangleCorners, strMessage);
        if (m_nShapeType == ShapeType::RoundRectangle && IsCornerRadiusTooLarge())
            return Fail(MessageId::CornerRoundingTooLarge, strMessage);
        return 0;
    case ShapeType::Circle:
        return IsZeroRadius() ? Fail(MessageId::CircleDiameterZero, strMessage) : 0;
    default:
        return IsZeroRadius() ? Fail(MessageId::EllipseSideZero, strMessage) : 0;
    }
}

bool CCutOutParamManager::IsCornerRadiusTooLarge() const
{
    // With corners (0, 0) and (40, 20) the shorter side is 20: radii 6 and 11 are refused because
    // 22 exceeds it, while a larger radius of 10 just fits.
    const double shorter = std::min(m_vEnd.x - m_vStart.x, m_vEnd.y - m_vStart.y);
    return IsGreater(2.0 * std::max(m_vSize.x, m_vSize.y), shorter);
}

int CCutOutParamManager::CheckTool(int nToolType, double, double dToolEffectLength, QString& strMessage)
{
    // A V tool's depth follows from the chamfer width, so only its type matters.
    if (m_bChamferEdge)
        return RequireChamferTool(nToolType, strMessage);
    return IsTooDeep(dToolEffectLength) ? Fail(MessageId::ToolCannotCutDepth, strMessage) : 0;
}
