#pragma once

#include "operations/AbstractViewer.h"

// The Surface preview: the area given by its corners or by its lower-left corner and sides (1739),
// or by its centre and sides (1741), labelled with the values it shows.
class CSurfaceViewer : public CAbstractViewer
{
public:
    CSurfaceViewer();

    void SetDepth(double d) override { m_dDepth = d; }
    void SetToolUpHeight(double d) override { m_dToolUpHeight = d; }
    void SetStartPoint(const CVector& v) override { m_vStartPoint = v; }
    void SetEndPoint(const CVector& v) override { m_vEndPoint = v; }
    void SetCenterPoint(const CVector& v) override { m_vCenterPoint = v; }

    // The value a label shows.
    enum class Value {
        ToolUpHeight,
        Depth,
        StartPoint,  // lower-left corner
        EndPoint,    // upper-right corner
        CenterPoint, // centre of an area given by centre and sides
        Width,       // end x - start x
        Height,      // end y - start y
    };
    using Label = TLabel<Value>;
    // The labels of a picture in drawing order. Every picture shows the tool-up height and the
    // depth; the two Surface pictures add the area's corners and sides, 1741 its centre.
    static std::span<const Label> LabelsOf(unsigned int bitmapId);

protected:
    void DrawLabels(IPreviewCanvas& canvas) override;

private:
    // The value as a point, or as a length in x.
    CVector ValueOf(Value value) const;

    CVector m_vStartPoint;
    CVector m_vEndPoint;
    CVector m_vCenterPoint;
    double m_dDepth = 0.0;
    double m_dToolUpHeight = 0.0;
};
