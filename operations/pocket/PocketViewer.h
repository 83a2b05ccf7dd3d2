#pragma once

#include "operations/AbstractViewer.h"

// The Pocket preview: sixteen pictures, one for each way of giving the shape and each option, each labelled
// with the values it shows.
class CPocketViewer : public CAbstractViewer
{
public:
    CPocketViewer();

    void SetStartPoint(const CVector& v) override { m_vStart = v; }
    void SetEndPoint(const CVector& v) override { m_vEnd = v; }
    void SetCenterPoint(const CVector& v) override { m_vCenter = v; }
    void SetSize(const CVector& v) override { m_vSize = v; }
    void SetDepth(double d) override { m_dDepth = d; }
    void SetToolUpHeight(double d) override { m_dToolUpHeight = d; }
    void SetChamferWidth(double d) override { m_dChamferWidth = d; }
    void SetCornerR(double d) override { m_dCornerR = d; }

    // The value a label of a picture shows.
    enum class Value {
        ToolUpHeight,
        Depth,
        StartPoint,  // lower-left corner, or centre of a circle or ellipse
        EndPoint,    // upper-right corner
        CenterPoint, // centre of a rectangle given by centre and sides
        Width,       // end x - start x
        Height,      // end y - start y
        ChamferWidth,
        CornerR,
        RadiusX,
        RadiusY,
        TwiceRadiusX,
        TwiceRadiusY,
    };
    using Label = TLabel<Value>;
    // The labels of a picture in drawing order; none for an id that is not a Pocket picture.
    static std::span<const Label> LabelsOf(unsigned int bitmapId);

protected:
    void DrawLabels(IPreviewCanvas& canvas) override;

private:
    // The value as a point, or as a length in x.
    CVector ValueOf(Value value) const;

    CVector m_vStart;
    CVector m_vEnd;
    CVector m_vCenter;
    CVector m_vSize;
    double m_dDepth = 0.0;
    double m_dToolUpHeight = 0.0;
    double m_dChamferWidth = 0.0;
    double m_dCornerR = 0.0;
};
