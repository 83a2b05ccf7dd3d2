#pragma once

#include "operations/AbstractPathGenerator.h"
#include "operations/TVArray.h"

// Writes the job of a groove along a line: the tool runs back and forth along the groove line,
// descending on each outward leg no steeper than the ramp angle and returning at the level reached;
// or a V tool chamfers the groove's two edges. Heights are absolute: the work top is the record's
// start z.
class CLinePathGenerator : public CAbstractPathGenerator
{
public:
    CLinePathGenerator() = default;
    ~CLinePathGenerator() override;

    // False, with nothing written, when the record makes no finite job; false at the first failed
    // write or outline.
    bool Execute(CAbstractParamManager* pParam, CAbstractPostProcessor* pPost) override;
    // The groove's two edges moved outward by dOffset: the left edge from the end side to the start
    // side, the right one from the start side to the end side (the other way round when reversed).
    bool MakeOutline(CAbstractParamManager* pParam, double dOffset, bool bFinish) override;

    // The tool centre's line: the entered line with its extensions, moved sideways by the offset.
    bool BuildGroove(const CAbstractParamManager& param);

    const TVArray<>& Groove() const { return m_aGroove; }
    const TVArray<>& Outline(int i) const { return m_aOutline[i]; }
    int OutlineCount() const { return m_nOutlineCount; }

protected:
    bool CutGroove(const CAbstractParamManager& p, CAbstractPostProcessor* pPost);

private:
    TVArray<> m_aGroove;
};
