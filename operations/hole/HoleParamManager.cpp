/*
 * Checks a hole or slot record in two stages: Validate tests the record's own numbers, and
 * CheckTool tests the chosen tool against them. Both stop at the first failed test and return what
 * Fail gives; 0 means that no test failed. Edge chamfering, drilling and the shape decide which
 * tests apply.
 */
#include "operations/hole/HoleParamManager.h"

#include "common/MessageIds.h"
#include "common/Units.h"

#include <algorithm>

namespace {

constexpr double kFullTurn = 360.0; // degrees

} // namespace

int CHoleParamManager::Validate(QString& strMessage)
{
    // A drilled hole takes the drill's size, so only a milled hole needs a radius.
    if (m_nShapeType == ShapeType::Circle && !m_bDrillMode && IsZeroRadius())
        return Fail(MessageId::CircleDiameterZero, strMessage);
    if (IsAngleInvalid())
        return Fail(MessageId::AngleOutOfRange, strMessage);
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

int CHoleParamManager::CheckTool(int nToolType, double dToolDiameter, double dToolEffectLength,
                                 QString& strMessage)
{
    // The chamfer branch returns early, so the hole's depth is not held against the tool's
    // effective length.
    if (m_bChamferEdge) {
        if (const int id = RequireChamferTool(nToolType, strMessage))
            return id;
        // A slot without a width or a length has no edge: the V tool would cut into solid stock.
        return m_nShapeType == ShapeType::Slot && IsZeroRadius() ? Fail(MessageId::ToolCannotCutSize, strMessage) : 0;
    }
    if (IsTooDeep(dToolEffectLength))
        return Fail(MessageId::ToolCannotCutDepth, strMessage);
    if (m_nShapeType == ShapeType::Slot)
        return IsSlotTooNarrow(dToolDiameter) ? Fail(MessageId::ToolCannotCutSize, strMessage) : 0;
    if (!m_bDrillMode && IsCircleTooSmall(dToolDiameter))
        return Fail(MessageId::ToolCannotCutSizeAlt, strMessage);
    return 0;
}

bool CHoleParamManager::IsAngleInvalid() const
{
    return IsGreater(0.0, m_dAngle) || IsGreater(m_dAngle, kFullTurn);
}

double CHoleParamManager::GetChamferOvershoot() const
{
    // The result is the smaller of this radius and the base class's overshoot, and a negative
    // radius gives 0.
    const double radius = m_nShapeType == ShapeType::Slot ? m_vSize.y : m_vSize.x;
    return std::clamp(radius, 0.0, CAbstractParamManager::GetChamferOvershoot());
}

bool CHoleParamManager::IsSlotTooNarrow(double dToolDiameter) const
{
    // A slot 8 across but only 6 from end to end refuses a tool of 7, because the smaller size
    // decides.
    return IsGreater(dToolDiameter, std::min(2.0 * m_vSize.y, m_dWidth));
}
