#include "operations/cutout/CutOutParamManager.h"

#include "common/MessageIds.h"
#include "common/ResourceModule.h"
#include "libraries/PreferenceInfo.h"
#include "libraries/ToolSpec.h"

#include <algorithm>

namespace {

constexpr double kMaxChamferWidth = 5.0; // mm

// The id with its plain text.
int Fail(int id, QString& strMessage)
{
    strMessage = CResourceModule::LoadString(id);
    return id;
}

} // namespace

int CCutOutParamManager::Validate(QString& strMessage)
{
    if (const int id = ValidateShape(strMessage))
        return id;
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

int CCutOutParamManager::ValidateShape(QString& strMessage) const
{
    switch (m_nShapeType) {
    case ShapeType::Rectangle:
    case ShapeType::RoundRectangle:
        if (IsZeroSizeRect())
            return Fail(MessageId::RectangleSideZero, strMessage);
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
    const double shorter = std::min(m_vEnd.x - m_vStart.x, m_vEnd.y - m_vStart.y);
    return 2.0 * std::max(m_vSize.x, m_vSize.y) > shorter;
}

int CCutOutParamManager::CheckTool(int nToolType, double, double dToolEffectLength, QString& strMessage)
{
    // A V tool's depth follows from the chamfer width, so only its type matters.
    if (m_bChamferEdge)
        return nToolType != TOOL_TYPE_CHAMFER ? Fail(MessageId::SelectChamferTool, strMessage) : 0;
    return IsTooDeep(dToolEffectLength) ? Fail(MessageId::ToolCannotCutDepth, strMessage) : 0;
}
