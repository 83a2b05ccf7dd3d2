#pragma once

#include "operations/AbstractPathGenerator.h"

// Writes the job that chamfers a straight edge with a V tool, on the left or the right of the travel
// direction from the start point to the end point.
class CChamferPathGenerator : public CAbstractPathGenerator
{
public:
    // False, with nothing written, for an edge without length or a tool that makes no finite job;
    // false at the first failed write.
    bool Execute(CAbstractParamManager* pParam, CAbstractPostProcessor* pPost) override;
    // The edge moved by dOffset to the right of the travel direction (left for a negative offset).
    // A left chamfer runs from the end side to the start side, a right one the other way (both
    // turned round when the record is reversed).
    bool MakeOutline(CAbstractParamManager* pParam, double dOffset, bool bFinish) override;

    const TVArray<>& Outline() const { return m_aOutline[0]; }
    int OutlineCount() const { return m_nOutlineCount; }
};
