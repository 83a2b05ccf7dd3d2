#pragma once

#include "operations/Vector.h"

#include <QString>

struct tagMILLPARAM;

// Everything one shape operation needs to check and cut one shape: the typed dimensions, the
// machine's speed limits, the cutting conditions and tool chosen for the cut, the tool stocker and
// the machine position at the start of the job. Lengths are millimetres, angles degrees, feeds
// mm/min. A new record has every field zero or false. Each shape's subclass overrides the checks.
class CAbstractParamManager
{
public:
    CAbstractParamManager() = default;
    CAbstractParamManager(const CAbstractParamManager&) = default;
    CAbstractParamManager& operator=(const CAbstractParamManager&) = default;
    virtual ~CAbstractParamManager() = default;

    // Adjusts the record once the tool is known.
    virtual void Prepare() {}
    // The first failed shape check as a string id with its text in strMessage; 0 when valid.
    virtual int Validate(QString& strMessage);
    // The first failed tool check, likewise.
    virtual int CheckTool(int nToolType, double dToolDiameter, double dToolEffectLength, QString& strMessage);
    // Asks the user to confirm the depth for a V tool of half angle dToolAngle (degrees).
    virtual bool ConfirmDepth(double dToolAngle);

    // Zeroes every field but the stocker number, which outlives the shape being edited.
    void Reset();
    void SetMillParam(const tagMILLPARAM& mp);
    void SetMachineInfo(double dMaxXYSpeed, double dMaxZSpeed, double dShankDiameter);
    // Copies every field but the stocker number.
    void Copy(const CAbstractParamManager& src);
    CVector GetStartPoint() const { return m_vStart; }
    CVector GetEndPoint() const { return m_vEnd; }

    bool IsCornerOrderReversed() const;
    bool IsToolTooLarge(double dToolDiameter) const;
    bool IsSmallerThanShank() const;
    bool IsCircleTooSmall(double dToolDiameter) const;
    bool IsTooDeep(double dToolEffectLength) const;
    bool IsZeroSizeRect() const;
    bool IsZeroRadius() const;
    bool IsToolUpHeightInvalid() const;
    bool IsDepthInvalid() const;
    bool IsSamePoint() const;

    // String nID with its %s replaced by dValue in the current length unit, e.g. "0.2362inch"; a
    // bound (upper, or lower) whose rounding would read as a value it refuses shows the digits
    // the unit's decimals round away.
    QString FormatMessage(int nID, double dValue, bool bUpperBound = true) const;
    // The range of every typed coordinate and length that a job can hold, in millimetres, from
    // -kJobLengthLimit to kJobLengthLimit: a point of a job adds up at most four typed values and
    // the tool's sizes, and must still fit the command writer's numbers.
    static constexpr double kJobLengthLimit = 5000000.0;
    // A typed coordinate or length beyond that range (by more than the tolerance).
    static bool IsBeyondJobRange(double mm);
    // Message 4048: the field strField takes only the job's range, shown in the current length unit.
    static QString FormatJobRangeMessage(const QString& strField);
    // The depth a V tool of half angle dToolAngle (degrees) must reach to cut the chamfer width
    // plus the corner radius (1.0 when there is none).
    double GetChamferMinDepth(double dToolAngle) const;
    // How far beyond the edge a V tool's tip travels: the corner radius, or 1.0 when there is none.
    // A shape whose open side is narrower (a small hole, a narrow groove) keeps the tip within it.
    virtual double GetChamferOvershoot() const;

    double m_dDepth = 0.0;
    double m_dToolUpHeight = 0.0;
    bool m_bCornerSquaring = false;
    bool m_bCornersOnly = false;
    bool m_bResetZOrigin = false;
    CVector m_vSize;
    CVector m_vStart;
    CVector m_vEnd;
    double m_dOffset = 0.0;
    double m_dWidth = 0.0;
    double m_dStartExtension = 0.0;
    double m_dEndExtension = 0.0;
    double m_dAngle = 0.0;
    int m_nRoughSpindle = 0;
    double m_dMaxXYSpeed = 0.0;
    double m_dMaxZSpeed = 0.0;
    double m_dRoughXYSpeed = 0.0;
    double m_dRoughZSpeed = 0.0;
    double m_dRoughXYPitch = 0.0;
    double m_dRoughZPitch = 0.0;
    double m_dRoughAllowance = 0.0;
    int m_nFinishSpindle = 0;
    double m_dFinishXYSpeed = 0.0;
    double m_dFinishZSpeed = 0.0;
    double m_dFinishXYPitch = 0.0;
    double m_dFinishZPitch = 0.0;
    double m_dFinishAllowance = 0.0;
    double m_dDwellTime = 0.0;
    bool m_bReverse = false;
    CVector m_vOrigin;
    double m_dArcTolerance = 0.0;
    double m_dAltArcTolerance = 0.0;
    double m_dRoughArcTolerance = 0.0;
    double m_dFinishArcTolerance = 0.0;
    int m_nShapeType = 0;
    double m_dToolRadius = 0.0;
    double m_dPlungeXYSpeed = 0.0;
    double m_dPlungeZSpeed = 0.0;
    double m_dRampAngle = 0.0;
    double m_dShankDiameter = 0.0;
    int m_nChamferSide = 0;
    double m_dToolEffectLength = 0.0;
    double m_dToolAngle = 0.0; // a V tool's half angle, degrees
    double m_dChamferWidth = 0.0;
    bool m_bChamferEdge = false;
    double m_dCornerR = 0.0;
    bool m_bDrillMode = false;
    int m_nStockerNo = 0;

protected:
    // The depth confirmation of the shapes that can chamfer their edge with a V tool.
    bool AskChamferDepth(double dToolAngle) const;

    // The checks' failure: string id with its plain text in strMessage.
    static int Fail(int id, QString& strMessage);
    // String id with its %s replaced by the bound dValue, as FormatMessage.
    int FailWithLength(int id, double dValue, bool bUpperBound, QString& strMessage) const;
    // A chamfer width outside (0, 5] mm fails with the message that names the range in the unit
    // shown; 0 otherwise.
    static int CheckChamferWidth(double dWidth, QString& strMessage);
    // Only a V tool cuts a chamfer.
    static int RequireChamferTool(int nToolType, QString& strMessage);

private:
    double SmallerSide() const;
};

// Shape types of m_nShapeType.
namespace ShapeType {
constexpr int Line = 1;
constexpr int Rectangle = 2;
constexpr int RoundRectangle = 3;
constexpr int Circle = 4;
constexpr int Ellipse = 5;
constexpr int Slot = 6;
} // namespace ShapeType
