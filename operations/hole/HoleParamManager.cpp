#include "operations/hole/HoleParamManager.h"

#include "common/MessageIds.h"
#include "common/ResourceModule.h"
#include "libraries/PreferenceInfo.h"
#include "libraries/ToolSpec.h"

#include <algorithm>

namespace {

constexpr double kMaxChamferWidth = 5.0; // mm
constexpr double kFullTurn = 360.0;      // degrees

// The id with its plain text.
int Fail(int id, QString& strMessage)
{
    strMessage = CResourceModule::LoadString(id);
    return id;
}

} // namespace

int CHoleParamManager::Validate(QString& strMessage)
{
    // A drilled hole takes the drill's size, so only a milled hole needs a radius.
    if (m_nShapeType == ShapeType::Circle && !m_bDrillMode && IsZeroRadius())
        return Fail(MessageId::CircleDiameterZero, strMessage);
    if (IsAngleInvalid())
        return Fail(MessageId::AngleOutOfRange, strMessage);
    // The width is checked in millimetres; the message names the range in the unit shown.
    if (m_bChamferEdge && (m_dChamferWidth <= 0.0 || m_dChamferWidth > kMaxChamferWidth)) {
        const bool inch = CPreferenceInfo::GetInstance()->Unit == 1;
        return Fail(inch ? MessageId::ChamferWidthRangeInch : MessageId::ChamferWidthRangeMm, strMessage);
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
    if (m_bChamferEdge)
        return nToolType != TOOL_TYPE_CHAMFER ? Fail(MessageId::SelectChamferTool, strMessage) : 0;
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
    return m_dAngle < 0.0 || m_dAngle > kFullTurn;
}

bool CHoleParamManager::IsSlotTooNarrow(double dToolDiameter) const
{
    return std::min(2.0 * m_vSize.y, m_dWidth) < dToolDiameter;
}
