#pragma once

#include "libraries/MillParam.h"
#include "libraries/PreferenceInfo.h"
#include "operations/surface/SurfaceParamManager.h"
#include "operations/surface/SurfacePathGenerator.h"
#include "operations/surface/SurfacePostProcessor.h"
#include "tests/support/JobRun.h"

#include <QByteArray>
#include <QString>

namespace SurfaceTest {
constexpr double kMaxXY = 3600, kMaxZ = 1800; // machine's fastest feeds, mm/min
constexpr double kRoughXY = 600, kRoughZ = 300;
} // namespace SurfaceTest

// The inputs of one surface job: the area (x0, y0)-(x1, y1) with its top at `top`, the tool radius and
// the roughing path interval and depth of cut.
struct SurfaceJob
{
    double x0 = 0, y0 = 0, x1 = 40, y1 = 30, top = 0;
    double depth = 1, up = 2, pitch = 4, Rp = 0.4, rampAngle = 5, R = 2;
    bool resetZ = false;
    int stocker = 0;
};

inline CSurfaceParamManager SurfaceRecord(const SurfaceJob& a)
{
    CSurfaceParamManager p;
    tagMILLPARAM mp;
    mp.Rough = {8000, SurfaceTest::kRoughXY, SurfaceTest::kRoughZ, a.pitch, a.Rp, 0.2, 0};
    mp.Finish = {9000, 400, 200, 1, 1, 0, 0};
    p.SetMillParam(mp);
    p.SetMachineInfo(SurfaceTest::kMaxXY, SurfaceTest::kMaxZ, 6);
    p.m_dRampAngle = a.rampAngle;
    p.m_nShapeType = ShapeType::Rectangle;
    p.m_vStart = CVector(a.x0, a.y0, a.top);
    p.m_vEnd = CVector(a.x1, a.y1, a.top);
    p.m_dDepth = a.depth;
    p.m_dToolUpHeight = a.up;
    p.m_bResetZOrigin = a.resetZ;
    p.m_dToolRadius = a.R;
    p.m_nStockerNo = a.stocker;
    return p;
}

// Runs a surface job into memory; the stream fails from its failFromWrite-th write when that is set.
inline bool RunSurfaceJob(CSurfacePathGenerator& generator, CSurfaceParamManager& record, QByteArray& bytes,
                          int failFromWrite = 0)
{
    return RunJobInMemory<CSurfacePostProcessor>(generator, record, bytes, failFromWrite);
}

// Selects a machine by name for one test and restores the previous selection.
class CSelectedDeviceGuard
{
public:
    explicit CSelectedDeviceGuard(const QString& name) : m_saved(CPreferenceInfo::GetInstance()->GetSelectDevice())
    {
        CPreferenceInfo::GetInstance()->SetSelectDevice(name);
    }
    ~CSelectedDeviceGuard() { CPreferenceInfo::GetInstance()->SetSelectDevice(m_saved); }
    CSelectedDeviceGuard(const CSelectedDeviceGuard&) = delete;
    CSelectedDeviceGuard& operator=(const CSelectedDeviceGuard&) = delete;

private:
    QString m_saved;
};
