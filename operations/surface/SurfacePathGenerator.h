#pragma once

#include "operations/AbstractPathGenerator.h"
#include "operations/TPArray.h"
#include "operations/TVArray.h"

// Writes the whole job of a faced surface: the tool centre runs around concentric rectangles that
// shrink by the path interval, outermost first, level by level from the work top (the record's
// start z) down to the depth, with a ramped descent along the outermost rectangle to each level.
// With the record's Z-origin option the machine's Z origin moves onto the faced surface at the end.
class CSurfacePathGenerator : public CAbstractPathGenerator
{
public:
    CSurfacePathGenerator() = default;
    ~CSurfacePathGenerator() override;

    // False, with nothing written, when the record makes no finite job or the rectangles cannot be
    // built; false at the first failed write.
    bool Execute(CAbstractParamManager* pParam, CAbstractPostProcessor* pPost) override;

    // The concentric rectangles of the area, outermost first; a span that has closed makes a line
    // there and back, both spans a point. Where they would leave stock in the middle or between their
    // corners, a last pass runs along the area's medial axis. They run the other way round on every
    // machine but the Drumo model (the selected queue's driver).
    bool BuildRings(const CAbstractParamManager& param);
    const TPArray<TVArray<>>& Rings() const { return m_aRings; }

protected:
    bool CutSurface(const CAbstractParamManager& p, CAbstractPostProcessor* pPost);
    // Over to the outermost rectangle's first point at clearance above `from`, then down along the
    // rectangle at the ramp angle until `to`, finishing the lap there.
    bool SurfaceRamp(const CAbstractParamManager& p, CAbstractPostProcessor* pPost, double from, double to);
    bool SurfaceLevel(const CAbstractParamManager& p, CAbstractPostProcessor* pPost, double z);
    // Up to the work top, then the Z origin down by the depth.
    bool ResetZOrigin(const CAbstractParamManager& p, CAbstractPostProcessor* pPost);

private:
    bool AddRing(const CAbstractParamManager& param, double left, double bottom, double right, double top);

    TPArray<TVArray<>> m_aRings;
};
