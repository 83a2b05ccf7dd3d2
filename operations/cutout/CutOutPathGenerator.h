#pragma once

#include "operations/AbstractPathGenerator.h"
#include "operations/TVArray.h"

// Writes the whole job of a cut-out: the tool runs outside the shape at its radius, so the piece
// keeps the entered size. Roughing ramps down level by level along a contour that leaves the
// roughing allowance on the wall; finishing then follows the exact contour level by level. With the
// edge chamfered, a V tool runs along the shape's outer edge instead. Lengths are millimetres,
// heights absolute: the work top is the record's start z.
class CCutOutPathGenerator : public CAbstractPathGenerator
{
public:
    CCutOutPathGenerator() = default;
    ~CCutOutPathGenerator() override;

    // False, with nothing written, when the record makes no finite job or no contour; false at the
    // first failed write.
    bool Execute(CAbstractParamManager* pParam, CAbstractPostProcessor* pPost) override;
    // The shape's outline grown by dOffset on every side (shrunk for a negative offset), for the
    // V-tool chamfer; no outline (count 0) when the shrunk shape vanishes.
    bool MakeOutline(CAbstractParamManager* pParam, double dOffset, bool bFinish) override;

    // Roughing and finishing contours of each shape, run against the primitives' usual direction.
    bool BuildRectangle(const CAbstractParamManager& param);
    bool BuildRoundRectangle(const CAbstractParamManager& param);
    bool BuildCircle(const CAbstractParamManager& param);
    bool BuildEllipse(const CAbstractParamManager& param);

    bool OffsetRectangle(const CAbstractParamManager& param, double dOffset);
    bool OffsetRoundRectangle(const CAbstractParamManager& param, double dOffset, bool bFinish);
    bool OffsetCircle(const CAbstractParamManager& param, double dOffset, bool bFinish);
    bool OffsetEllipse(const CAbstractParamManager& param, double dOffset, bool bFinish);

    const TVArray<>& RoughContour() const { return m_aRoughContour; }
    const TVArray<>& FinishContour() const { return m_aFinishContour; }
    const TVArray<>& Outline() const { return m_aOutline[0]; }
    int OutlineCount() const { return m_nOutlineCount; }

protected:
    bool CutContour(const CAbstractParamManager& p, CAbstractPostProcessor* pPost);
    // Descends from height dFrom to dTo along the roughing contour at the ramp angle and finishes
    // the lap in which it arrives at dTo.
    bool RampDown(const CAbstractParamManager& p, CAbstractPostProcessor* pPost, double dFrom, double dTo);
    // Cuts at dLevel the part of the lap that the ramp cut while still descending.
    bool CompleteLap(const CAbstractParamManager& p, CAbstractPostProcessor* pPost, double dLevel);
    bool FinishingPass(const CAbstractParamManager& p, CAbstractPostProcessor* pPost, double dLevel, double dUpZ);

private:
    void Clear();
    // Rough and finish contours of the shape grown by the tool radius (plus the allowance).
    bool BuildGrownRectangle(const CAbstractParamManager& param, bool bRounded);
    bool BuildGrownRound(const CAbstractParamManager& param);
    // One body for circles and ellipses, so the choice between them is made once.
    bool OffsetRound(const CAbstractParamManager& param, double dOffset, bool bFinish);

    TVArray<> m_aRoughContour;
    TVArray<> m_aFinishContour;
    int m_nRampEndIndex = 0; // roughing-contour point where the last ramp arrived; 0 for none
};
