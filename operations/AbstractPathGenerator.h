#pragma once

#include "operations/TVArray.h"

class CAbstractParamManager;
class CAbstractPostProcessor;

// The base of the shapes' path generators: it turns a parameter record into tool moves on a
// command writer. It supplies the outline primitives every shape builds its passes from, the arc
// step that decides how finely arcs are divided, and the V-tool chamfer that several shapes run
// along their edge. Outlines lie in the XY plane at z = 0; heights are supplied when moves are
// written. Primitives read the record's start, end, size, width, angle, reversal, roughing pitch
// and arc tolerances; they return false when the outline cannot be built (no memory, or a size
// that makes no outline) and leave the polyline unusable then.
class CAbstractPathGenerator
{
public:
    CAbstractPathGenerator() = default;
    virtual ~CAbstractPathGenerator();

    CAbstractPathGenerator(const CAbstractPathGenerator&) = delete;
    CAbstractPathGenerator& operator=(const CAbstractPathGenerator&) = delete;

    // Writes the whole job of the shape.
    virtual bool Execute(CAbstractParamManager* pParam, CAbstractPostProcessor* pPost);
    // Builds the shape's outline moved sideways by dOffset into the working outlines, for the V-tool
    // chamfer; sets m_nOutlineCount. The base builds nothing.
    virtual bool MakeOutline(CAbstractParamManager* pParam, double dOffset, bool bFinish);

    // The angle (radians) that divides dSweepDegrees evenly into steps whose chords stray at most
    // dTolerance from an arc of dRadius, capped at 5 degrees when finishing and 15 otherwise.
    // 0 when no step exists (a tolerance that is not positive, or a negative radius).
    static double CalcArcStep(double dRadius, double dTolerance, double dSweepDegrees, bool bFinish);

    static bool MakePoint(TVArray<>& path, const CAbstractParamManager& param);
    static bool MakeLine(TVArray<>& path, const CAbstractParamManager& param, bool bBack);
    static bool MakeRectangle(TVArray<>& path, const CAbstractParamManager& param);
    // The rectangle from m_vStart to m_vEnd as a ring of nested passes: where one span has closed (by
    // tolerance) the line along the other there and back, where both have, the first corner alone.
    static bool MakeRectangleRing(TVArray<>& path, const CAbstractParamManager& param);
    static bool MakeRoundRectangle(TVArray<>& path, const CAbstractParamManager& param, bool bFinish);
    // The rounded rectangle of MakeRoundRectangle moved outward by dOffset along its normals (inward
    // for a negative offset): corners of equal radii grow or shrink with the offset, sharp where they
    // shrink away; each point of an elliptic corner moves by the offset along its own normal, and an
    // inward offset takes the points that far from every part of the outline.
    static bool MakeOffsetRoundRectangle(TVArray<>& path, const CAbstractParamManager& param, double dOffset,
                                         bool bFinish);
    static bool MakeCircle(TVArray<>& path, const CAbstractParamManager& param, bool bFinish, bool bAltTolerance);
    static bool MakeSlot(TVArray<>& path, const CAbstractParamManager& param, bool bFinish);
    static bool MakeSpiral(TVArray<>& path, const CAbstractParamManager& param, bool bFinish);
    static bool MakeEllipse(TVArray<>& path, const CAbstractParamManager& param, double dOffset, bool bFinish);
    // The medial axis of the rectangle from m_vStart to m_vEnd, the points equally far from two of its
    // sides: a closed walk from one end of the middle line out along each corner's diagonal and back.
    static bool MakeRectangleMedialAxis(TVArray<>& path, const CAbstractParamManager& param);

    // Runs every working outline in use once at height dLevel: over to its first point at clearance
    // height, straight down into it, then along it.
    bool EmitPasses(CAbstractParamManager* pParam, CAbstractPostProcessor* pPost, double dLevel, bool bFinish);

    // Writes the whole job that cuts a chamfer of the record's width along the outline of
    // MakeOutline with a V tool; bPlusSide puts the chamfer on the side of positive offsets.
    // True when the job was written or there is nothing to chamfer; false, with nothing written,
    // when the tool or the conditions cannot make a finite job, and false at the first failed
    // write or outline.
    bool ChamferWithVTool(CAbstractParamManager* pParam, CAbstractPostProcessor* pPost, bool bPlusSide);

protected:
    // MakeEllipse for an outward offset: every point moved along its own normal.
    static bool MakeOutwardEllipse(TVArray<>& path, const CAbstractParamManager& param, double dOffset, bool bFinish);
    // The rounded rectangle with elliptic corners shrunk by dInset: the points at least that far
    // inside every edge of its outline.
    static bool ErodeRoundRectangle(TVArray<>& path, const CAbstractParamManager& param, double dInset, bool bFinish);

    // Goes over the first point of path (which holds one) at clearance above dFrom, then descends
    // from dFrom to dTo along its laps at the record's ramp angle and plunge feeds, each lap from
    // the first point again; the lap that reaches dTo runs on at that height to the path's end. A
    // path without length is plunged into instead, the last part slowly.
    static bool RampAlongLaps(const TVArray<>& path, const CAbstractParamManager& p, CAbstractPostProcessor* pPost,
                              double dFrom, double dTo);

    TVArray<> m_aOutline[2];
    int m_nOutlineCount = 1;
};
