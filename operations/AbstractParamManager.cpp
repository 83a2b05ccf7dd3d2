#include "operations/AbstractParamManager.h"

#include "common/LengthUnit.h"
#include "common/MessageIds.h"
#include "common/ResourceModule.h"
#include "common/Units.h"
#include "libraries/MillParam.h"
#include "libraries/PreferenceInfo.h"
#include "libraries/ToolSpec.h"
#include "operations/AbstractPostProcessor.h"
#include "operations/ConfirmationService.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kRampAngle = 5.0;
constexpr double kArcTolerance = 0.5;
constexpr double kFinishArcTolerance = 0.3;
constexpr double kDefaultChamferOvershoot = 1.0;
constexpr double kMaxChamferWidth = 5.0; // mm
// The tools' sizes and allowances a job adds to its typed values, at most.
constexpr double kToolSizesMargin = 1000.0; // mm
static_assert(4 * CAbstractParamManager::kJobLengthLimit + kToolSizesMargin <= CAbstractPostProcessor::kLargestPosition,
              "every point of a job fits the command writer's numbers");

} // namespace

int CAbstractParamManager::Validate(QString&)
{
    return 0;
}

int CAbstractParamManager::CheckTool(int, double, double, QString&)
{
    return 0;
}

bool CAbstractParamManager::ConfirmDepth(double)
{
    return true;
}

bool CAbstractParamManager::AskChamferDepth(double dToolAngle) const
{
    return ConfirmationService().ConfirmChamferDepth(GetChamferMinDepth(dToolAngle));
}

int CAbstractParamManager::Fail(int id, QString& strMessage)
{
    strMessage = CResourceModule::LoadString(id);
    return id;
}

int CAbstractParamManager::FailWithLength(int id, double dValue, bool bUpperBound, QString& strMessage) const
{
    strMessage = FormatMessage(id, dValue, bUpperBound);
    return id;
}

int CAbstractParamManager::CheckChamferWidth(double dWidth, QString& strMessage)
{
    // The width is checked in millimetres whatever the unit shown.
    if (IsGreater(dWidth, 0.0) && !IsGreater(dWidth, kMaxChamferWidth))
        return 0;
    const bool inch = CPreferenceInfo::GetInstance()->Unit == 1;
    return Fail(inch ? MessageId::ChamferWidthRangeInch : MessageId::ChamferWidthRangeMm, strMessage);
}

int CAbstractParamManager::RequireChamferTool(int nToolType, QString& strMessage)
{
    return nToolType != TOOL_TYPE_CHAMFER ? Fail(MessageId::SelectChamferTool, strMessage) : 0;
}

void CAbstractParamManager::Reset()
{
    const int stocker = m_nStockerNo;
    *this = CAbstractParamManager();
    m_nStockerNo = stocker;
}

void CAbstractParamManager::SetMillParam(const tagMILLPARAM& mp)
{
    m_nRoughSpindle = mp.Rough.Spindle;
    m_dRoughXYSpeed = mp.Rough.XYSpeed;
    m_dRoughZSpeed = mp.Rough.ZSpeed;
    m_dRoughXYPitch = mp.Rough.XYPitch;
    m_dRoughZPitch = mp.Rough.ZPitch;
    m_dRoughAllowance = mp.Rough.Allowance;
    m_nFinishSpindle = mp.Finish.Spindle;
    m_dFinishXYSpeed = mp.Finish.XYSpeed;
    m_dFinishZSpeed = mp.Finish.ZSpeed;
    m_dFinishXYPitch = mp.Finish.XYPitch;
    m_dFinishZPitch = mp.Finish.ZPitch;
    m_dFinishAllowance = mp.Finish.Allowance;
    m_dDwellTime = mp.Rough.DwellTime;
    m_dRampAngle = kRampAngle;
    // The first move into material of every pass runs at the roughing feeds.
    m_dPlungeXYSpeed = mp.Rough.XYSpeed;
    m_dPlungeZSpeed = mp.Rough.ZSpeed;
    m_dArcTolerance = kArcTolerance;
    m_dAltArcTolerance = kArcTolerance;
    m_dRoughArcTolerance = kArcTolerance;
    m_dFinishArcTolerance = kFinishArcTolerance;
}

void CAbstractParamManager::SetMachineInfo(double dMaxXYSpeed, double dMaxZSpeed, double dShankDiameter)
{
    m_dMaxXYSpeed = dMaxXYSpeed;
    m_dMaxZSpeed = dMaxZSpeed;
    m_dShankDiameter = dShankDiameter;
}

void CAbstractParamManager::Copy(const CAbstractParamManager& src)
{
    const int stocker = m_nStockerNo;
    *this = src;
    m_nStockerNo = stocker;
}

double CAbstractParamManager::SmallerSide() const
{
    return std::min(m_vEnd.x - m_vStart.x, m_vEnd.y - m_vStart.y);
}

bool CAbstractParamManager::IsCornerOrderReversed() const
{
    return m_vStart.x > m_vEnd.x || m_vStart.y > m_vEnd.y;
}

bool CAbstractParamManager::IsToolTooLarge(double dToolDiameter) const
{
    // Corners only must leave room for the tool beside the one that cut the pocket. The side is a
    // difference of corners: it meets the diameter within the tolerance.
    const double s = SmallerSide();
    return m_bCornersOnly ? IsLessOrEqual(s, dToolDiameter) : IsGreater(dToolDiameter, s);
}

bool CAbstractParamManager::IsSmallerThanShank() const
{
    return m_bCornersOnly && IsGreater(m_dShankDiameter, SmallerSide());
}

bool CAbstractParamManager::IsCircleTooSmall(double dToolDiameter) const
{
    return IsGreater(dToolDiameter, std::min(2.0 * m_vSize.x, 2.0 * m_vSize.y));
}

bool CAbstractParamManager::IsTooDeep(double dToolEffectLength) const
{
    // A depth typed in inches is a product: it meets the tool's length within the tolerance.
    return IsGreater(m_dDepth, dToolEffectLength);
}

bool CAbstractParamManager::IsZeroSizeRect() const
{
    // The sides are differences of corners; what is zero within the tolerance is no side.
    return IsEqual(m_vEnd.x - m_vStart.x, 0.0) || IsEqual(m_vEnd.y - m_vStart.y, 0.0);
}

bool CAbstractParamManager::IsZeroRadius() const
{
    // A slot keeps its length in the width and its end radius in m_vSize.y.
    const double other = m_nShapeType == ShapeType::Slot ? m_dWidth : m_vSize.x;
    return m_vSize.y == 0.0 || other == 0.0;
}

bool CAbstractParamManager::IsToolUpHeightInvalid() const
{
    return m_dToolUpHeight <= 0.0;
}

bool CAbstractParamManager::IsDepthInvalid() const
{
    // A chamfer's depth follows from its width and the tool, not from the typed depth.
    return !m_bChamferEdge && m_dDepth <= 0.0;
}

bool CAbstractParamManager::IsSamePoint() const
{
    return IsEqual(std::hypot(m_vEnd.x - m_vStart.x, m_vEnd.y - m_vStart.y), 0.0);
}

QString CAbstractParamManager::FormatMessage(int nID, double dValue, bool bUpperBound) const
{
    const CLengthUnit unit(CPreferenceInfo::GetInstance()->Unit == 1);
    QString text = CResourceModule::LoadString(nID);
    const qsizetype at = text.indexOf(QStringLiteral("%s"));
    if (at >= 0)
        text.replace(at, 2, unit.FormatBoundLength(dValue, bUpperBound) + unit.GetUnitText());
    return text;
}

bool CAbstractParamManager::IsBeyondJobRange(double mm)
{
    return !IsInRange(mm, -kJobLengthLimit, kJobLengthLimit);
}

QString CAbstractParamManager::FormatJobRangeMessage(const QString& strField)
{
    const CLengthUnit unit(CPreferenceInfo::GetInstance()->Unit == 1);
    return CResourceModule::LoadString(MessageId::ValueBeyondJobRange)
        .replace(QStringLiteral("%s"), strField)
        .replace(QStringLiteral("%1"), unit.FormatBoundLength(-kJobLengthLimit, false))
        .replace(QStringLiteral("%2"), unit.FormatBoundLength(kJobLengthLimit, true) + unit.GetUnitText());
}

double CAbstractParamManager::GetChamferMinDepth(double dToolAngle) const
{
    return (m_dChamferWidth + GetChamferOvershoot()) / std::tan(dToolAngle * PI / 180.0);
}

double CAbstractParamManager::GetChamferOvershoot() const
{
    return IsGreater(m_dCornerR, 0.0) ? m_dCornerR : kDefaultChamferOvershoot;
}
