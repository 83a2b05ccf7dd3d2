#pragma once

#include "operations/AbstractViewer.h"

// The CutOut preview: ten pictures, one for each way of giving the shape, cut out or with its edge
// chamfered, each labelled with the values it shows.
class CCutOutViewer : public CAbstractViewer
{
public:
    CCutOutViewer();

    void SetDepth(double d) override { m_dDepth = d; }
    void SetToolUpHeight(double d) override { m_dToolUpHeight = d; }
    void SetSize(const CVector& v) override { m_vSize = v; }
    void SetStartPoint(const CVector& v) override { m_vStartPoint = v; }
    void SetEndPoint(const CVector& v) override { m_vEndPoint = v; }
    void SetCenterPoint(const CVector& v) override { m_vCenterPoint = v; }
    void SetChamferWidth(double d) override { m_dChamferWidth = d; }

    // The value a label of a picture shows.
    enum class Value {
        ToolUpHeight,
        Depth,
        ChamferWidth,
        StartPoint,  // lower-left corner, or centre of a circle or ellipse
        EndPoint,    // upper-right corner
        CenterPoint, // centre of a rectangle given by centre and sides
        Width,       // end x - start x
        Height,      // end y - start y
        RadiusX,     // corner radius in x, or radius of a circle
        RadiusY,     // corner radius in y
        TwiceRadiusX,
        TwiceRadiusY,
    };
    using Label = TLabel<Value>;
    // The labels of a picture in drawing order; none for an id that is not a CutOut picture.
    static std::span<const Label> LabelsOf(unsigned int bitmapId);

protected:
    void DrawLabels(IPreviewCanvas& canvas) override;

private:
    // The value as a point, or as a length in x.
    CVector ValueOf(Value value) const;

    CVector m_vStartPoint;
    CVector m_vEndPoint;
    CVector m_vCenterPoint;
    CVector m_vSize;
    double m_dDepth = 0.0;
    double m_dToolUpHeight = 0.0;
    double m_dChamferWidth = 0.0;
};
