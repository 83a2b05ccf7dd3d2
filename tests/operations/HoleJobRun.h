#pragma once

#include "libraries/MillParam.h"
#include "operations/hole/HoleParamManager.h"
#include "operations/hole/HolePathGenerator.h"
#include "operations/hole/HolePostProcessor.h"
#include "tests/support/JobRun.h"

#include <QByteArray>

// The machine's fastest feeds in the hole jobs of the tests, mm/min.
constexpr double kHoleMaxXY = 3600, kHoleMaxZ = 1800;

// A milled round hole of radius R about (10, 20) on a work top at z 0, cut with a tool of radius r:
// 5 mm tool-up height, roughing 600/300 mm/min at 8000 rpm, finishing 400/200 at 9000 rpm.
inline CHoleParamManager HoleRecord(double R, double r, double allowance, double depth)
{
    CHoleParamManager p;
    tagMILLPARAM mp;
    mp.Rough = {8000, 600, 300, r, 1.0, allowance, 0};
    mp.Finish = {9000, 400, 200, r, 0.5, 0, 0};
    p.SetMillParam(mp);
    p.SetMachineInfo(kHoleMaxXY, kHoleMaxZ, 6);
    p.m_nShapeType = ShapeType::Circle;
    p.m_vStart = CVector(10, 20);
    p.m_vSize = CVector(R, R);
    p.m_dDepth = depth;
    p.m_dToolUpHeight = 5;
    p.m_dToolRadius = r;
    return p;
}

// A slot of end radius ry and overall length `length` about the same centre.
inline CHoleParamManager SlotRecord(double ry, double length, double r, double allowance, double depth)
{
    CHoleParamManager p = HoleRecord(0, r, allowance, depth);
    p.m_nShapeType = ShapeType::Slot;
    p.m_vSize = CVector(0, ry);
    p.m_dWidth = length;
    return p;
}

// Runs a hole job into memory; the stream fails from its failFromWrite-th write when that is set.
inline bool RunHoleJob(CHolePathGenerator& generator, CHoleParamManager& record, QByteArray& bytes,
                       int failFromWrite = 0)
{
    return RunJobInMemory<CHolePostProcessor>(generator, record, bytes, failFromWrite);
}
