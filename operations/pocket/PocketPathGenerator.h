#pragma once

#include "operations/AbstractPathGenerator.h"
#include "operations/TPArray.h"
#include "operations/TVArray.h"

// Writes the whole job of a pocket: rectangle, circle or ellipse, cleared level by level with
// nested rings, the floor and the wall finished; or only the corners a thicker tool left; or a
// V-tool chamfer along the pocket's top edge. Lengths are millimetres, heights absolute: the work
// top is the record's start z.
class CPocketPathGenerator : public CAbstractPathGenerator
{
public:
    CPocketPathGenerator() = default;
    ~CPocketPathGenerator() override;

    // False, with nothing written, when the record makes no finite job; false at the first failed
    // write or outline.
    bool Execute(CAbstractParamManager* pParam, CAbstractPostProcessor* pPost) override;
    // The pocket's outline grown by dOffset on every side (inward for a negative offset), for the
    // V-tool chamfer; no outline (count 0) when the grown shape vanishes.
    bool MakeOutline(CAbstractParamManager* pParam, double dOffset, bool bFinish) override;

    bool OffsetRectangle(const CAbstractParamManager& param, double dOffset, bool bFinish);
    bool OffsetCircle(const CAbstractParamManager& param, double dOffset, bool bFinish);
    bool OffsetEllipse(const CAbstractParamManager& param, double dOffset, bool bFinish);

    // Roughing rings, innermost first; none when the tool and allowance leave no room. Where the rings
    // (or, without them, the wall pass) would leave stock in the middle or between their corners, the
    // innermost is a pass that takes it: the centre of a circle, the medial axis of a rectangle or
    // the stretch of an ellipse's major axis the tool can reach.
    bool BuildRectRings(const CAbstractParamManager& param);
    bool BuildCircleRings(const CAbstractParamManager& param);
    bool BuildEllipseRings(const CAbstractParamManager& param);
    // The wall's finishing contour, the tool edge on the pocket's wall; the centre alone where the tool
    // is as wide as the pocket is narrow.
    bool BuildRectFinish(const CAbstractParamManager& param);
    bool BuildSquaredCorners(const CAbstractParamManager& param);
    bool BuildCircleFinish(const CAbstractParamManager& param);
    bool BuildEllipseFinish(const CAbstractParamManager& param);
    // Square loops into each corner that a tool of the shank's diameter left round.
    bool BuildCornerLoops(const CAbstractParamManager& param);
    void ChooseRampPath();

    const TPArray<TVArray<>>& Rings() const { return m_aRings; }
    const TVArray<>& FinishContour() const { return m_aFinishContour; }
    // 0 lower-left, 1 lower-right, 2 upper-right, 3 upper-left.
    const TVArray<>& CornerLoop(int corner) const { return m_aCornerLoops[corner]; }
    const TVArray<>* RampPath() const { return m_pRampPath; }
    // The outline MakeOutline built, and whether there is one.
    const TVArray<>& Outline() const { return m_aOutline[0]; }
    int OutlineCount() const { return m_nOutlineCount; }

protected:
    // Descends from height `from` to `to` along the ramp path at the ramp angle, or plunges slowly
    // where the path is a single point.
    bool RampDown(const CAbstractParamManager& p, CAbstractPostProcessor* pPost, double from, double to);
    bool CutRings(const CAbstractParamManager& p, CAbstractPostProcessor* pPost, double level, bool bFinish);
    bool CutFinishContour(const CAbstractParamManager& p, CAbstractPostProcessor* pPost, double level,
                          double approach, bool bContinuing);
    bool CutCornerLoops(const CAbstractParamManager& p, CAbstractPostProcessor* pPost, double level,
                        double approach);
    bool CutPocket(const CAbstractParamManager& p, CAbstractPostProcessor* pPost);

private:
    void Clear();
    // Adds a ring spanning (x0, y0)-(x1, y1), collapsed to a line or a point where a span closed.
    bool AddRectRing(const CAbstractParamManager& param, double x0, double y0, double x1, double y1);
    bool AddRing(TVArray<>&& ring);

    TVArray<>* m_pRampPath = nullptr;
    TPArray<TVArray<>> m_aRings;
    TVArray<> m_aFinishContour;
    TVArray<> m_aCornerLoops[4];
};
