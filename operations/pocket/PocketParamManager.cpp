#include "operations/pocket/PocketParamManager.h"

#include "common/MessageIds.h"
#include "common/ResourceModule.h"
#include "libraries/LibraryManager.h"
#include "libraries/PreferenceInfo.h"
#include "libraries/ToolSpec.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMaxChamferWidth = 5.0; // mm

// The id with its plain text.
int Fail(int id, QString& strMessage)
{
    strMessage = CResourceModule::LoadString(id);
    return id;
}

} // namespace

int CPocketParamManager::Validate(QString& strMessage)
{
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
        if (IsSmallerThanShank()) {
            strMessage = FormatMessage(MessageId::SideTooShort, m_dShankDiameter);
            return MessageId::SideTooShort;
        }
        return 0;
    case ShapeType::Circle:
        return IsZeroRadius() ? Fail(MessageId::CircleDiameterZero, strMessage) : 0;
    default:
        return IsZeroRadius() ? Fail(MessageId::EllipseSideZero, strMessage) : 0;
    }
}

int CPocketParamManager::ValidateChamferEdge(QString& strMessage) const
{
    // The width is checked in millimetres; the message names the range in the unit shown.
    if (m_dChamferWidth <= 0.0 || m_dChamferWidth > kMaxChamferWidth) {
        const bool inch = CPreferenceInfo::GetInstance()->Unit == 1;
        return Fail(inch ? MessageId::ChamferWidthRangeInch : MessageId::ChamferWidthRangeMm, strMessage);
    }
    const double limit = GetCornerRLimit();
    if (IsCornerRTooLarge(limit)) {
        strMessage = FormatMessage(MessageId::CornerRadiusTooLarge, limit);
        return MessageId::CornerRadiusTooLarge;
    }
    return 0;
}

double CPocketParamManager::GetCornerRLimit() const
{
    const double width = m_vEnd.x - m_vStart.x;
    const double height = m_vEnd.y - m_vStart.y;
    const double side = std::fabs(width) < std::fabs(height) ? width : height;
    const double largestTool = CLibraryManager::GetInstance()->GetLargestToolDiameter();
    return std::min(std::fabs(side) / 2.0, largestTool / 2.0);
}

bool CPocketParamManager::IsCornerRTooLarge(double limit) const
{
    return m_nShapeType == ShapeType::Rectangle && m_dCornerR > limit;
}

int CPocketParamManager::CheckTool(int nToolType, double dToolDiameter, double dToolEffectLength,
                                   QString& strMessage)
{
    if (m_bChamferEdge)
        return nToolType != TOOL_TYPE_CHAMFER ? Fail(MessageId::SelectChamferTool, strMessage) : 0;
    if (IsTooDeep(dToolEffectLength))
        return Fail(MessageId::ToolCannotCutDepth, strMessage);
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
