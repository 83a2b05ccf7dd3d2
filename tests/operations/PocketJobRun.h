#pragma once

#include "libraries/MillParam.h"
#include "operations/pocket/PocketParamManager.h"
#include "operations/pocket/PocketPathGenerator.h"
#include "operations/pocket/PocketPostProcessor.h"
#include "tests/support/JobRun.h"

#include <QByteArray>
#include <QString>

#include <string>

constexpr double kPocketMaxXY = 3600, kPocketMaxZ = 1800; // machine's fastest feeds, mm/min
constexpr double kPocketRoughZ = 300, kPocketFinishZ = 200; // plunge feeds of roughing and finishing

// The inputs of one pocket job: a rectangle (x0, y0)-(x1, y1), or a circle or ellipse centred on
// (x0, y0) with radii (rx, ry); the tool, its cutting conditions and the option.
struct PocketInputs
{
    int shape = ShapeType::Rectangle;
    double x0 = 0, y0 = 0, x1 = 20, y1 = 10, rx = 0, ry = 0, top = 0;
    double depth = 1, up = 2, R = 2, allowance = 0.2, pitch = 1.5, Rp = 1, Fp = 1, finishPitch = 0.5;
    double shank = 6, rampAngle = 5;
    int roughSpindle = 8000, finishSpindle = 9000, stocker = 0;
    bool squaring = false, cornersOnly = false;

    double Bottom() const { return top - depth; }
    std::string Describe() const
    {
        return QString::asprintf("shape %d squaring %d corners only %d (%.3f, %.3f)-(%.3f, %.3f) radii (%.3f, %.3f) "
                                 "top %.3f depth %.3f up %.3f R %.3f allowance %.3f pitch %.3f Rp %.3f Fp %.3f c %.3f "
                                 "shank %.3f",
                                 shape, squaring, cornersOnly, x0, y0, x1, y1, rx, ry, top, depth, up, R, allowance,
                                 pitch, Rp, Fp, finishPitch, shank)
            .toStdString();
    }
};

inline CPocketParamManager PocketRecord(const PocketInputs& k)
{
    CPocketParamManager p;
    tagMILLPARAM mp;
    mp.Rough = {k.roughSpindle, 600, kPocketRoughZ, k.pitch, k.Rp, k.allowance, 0};
    mp.Finish = {k.finishSpindle, 400, kPocketFinishZ, k.finishPitch, k.Fp, 0, 0};
    p.SetMillParam(mp);
    p.SetMachineInfo(kPocketMaxXY, kPocketMaxZ, k.shank);
    p.m_dRampAngle = k.rampAngle;
    p.m_nShapeType = k.shape;
    p.m_vStart = CVector(k.x0, k.y0, k.top);
    p.m_vEnd = CVector(k.x1, k.y1, k.top);
    p.m_vSize = CVector(k.rx, k.ry);
    p.m_dDepth = k.depth;
    p.m_dToolUpHeight = k.up;
    p.m_dToolRadius = k.R;
    p.m_bCornerSquaring = k.squaring;
    p.m_bCornersOnly = k.cornersOnly;
    p.m_nStockerNo = k.stocker;
    return p;
}

// Runs a pocket job into memory; the stream fails from its failFromWrite-th write when that is set.
inline bool RunPocketJob(CPocketPathGenerator& generator, CPocketParamManager& record, QByteArray& bytes,
                         int failFromWrite = 0)
{
    return RunJobInMemory<CPocketPostProcessor>(generator, record, bytes, failFromWrite);
}
