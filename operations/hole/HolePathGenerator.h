#pragma once

#include "operations/AbstractPathGenerator.h"
#include "operations/TPArray.h"
#include "operations/TVArray.h"

// Writes the whole job of a hole: a round hole drilled in pecks at its centre, or milled (a
// helical entry near the centre, one ring or an outward spiral per level, the wall finished on
// the circle); a slot cut along its centre line with a back-and-forth ramp, cleared with nested
// slot outlines and finished on its contour; or a V-tool chamfer along the edge of either.
// Lengths are millimetres, heights absolute: the work top is the record's start z.
class CHolePathGenerator : public CAbstractPathGenerator
{
public:
    CHolePathGenerator() = default;
    ~CHolePathGenerator() override;

    // False, with nothing written, when the record makes no finite job or the tool is wider than
    // the hole; false at the first failed write or outline.
    bool Execute(CAbstractParamManager* pParam, CAbstractPostProcessor* pPost) override;
    // The hole's or slot's outline grown by dOffset (inward for a negative offset), for the V-tool
    // chamfer; no outline (count 0) when the grown shape vanishes.
    bool MakeOutline(CAbstractParamManager* pParam, double dOffset, bool bFinish) override;

    // The round hole of radius m_vSize.x: finishing circle, one clearing ring or spiral, entry
    // circle, each only where the mode needs it. False when the tool is wider than the hole.
    bool BuildRoundHole(const CAbstractParamManager& param);
    // The slot: centre line, finishing contour and the clearing outlines, innermost first.
    bool BuildSlot(const CAbstractParamManager& param);

    // 1 pecks at the centre, 2 finishing only, 3 one small ring, 4 entry and ring, 5 entry and spiral.
    static int RoundHoleMode(const CAbstractParamManager& param);
    // 1 as wide as the tool, 2 no roughing outline, 3 centre line only, 4 centre line and outlines.
    static int SlotMode(const CAbstractParamManager& param);

    const TVArray<>& EntryPath() const { return m_aEntryPath; }
    const TPArray<TVArray<>>& ClearPaths() const { return m_aClearPaths; }
    const TVArray<>& FinishPath() const { return m_aFinishPath; }
    const TVArray<>& Outline() const { return m_aOutline[0]; }
    int OutlineCount() const { return m_nOutlineCount; }

protected:
    bool CutRoundHole(const CAbstractParamManager& p, CAbstractPostProcessor* pPost);
    bool CutSlot(const CAbstractParamManager& p, CAbstractPostProcessor* pPost);

private:
    void Clear();
    bool AddClearPath(TVArray<>&& path);

    bool Drill(const CAbstractParamManager& p, CAbstractPostProcessor* pPost);
    bool EntryHelix(const CAbstractParamManager& p, CAbstractPostProcessor* pPost, double from, double to);
    bool ClearRing(const CAbstractParamManager& p, CAbstractPostProcessor* pPost, double from, double to,
                   bool bFinish);
    bool FinishHelix(const CAbstractParamManager& p, CAbstractPostProcessor* pPost, double from, double to);

    bool SlotZigZag(const CAbstractParamManager& p, CAbstractPostProcessor* pPost, double from, double to,
                    double xySpeed, double zSpeed, bool bFinish);
    bool SlotContour(const CAbstractParamManager& p, CAbstractPostProcessor* pPost, double z);
    bool SlotRings(const CAbstractParamManager& p, CAbstractPostProcessor* pPost, double z, bool bFinish);

    TVArray<> m_aEntryPath;
    TPArray<TVArray<>> m_aClearPaths;
    TVArray<> m_aFinishPath;
};
