#pragma once

#include "operations/AbstractViewer.h"

// The Line preview: a groove to the right of, to the left of or centred on the line, cut or with its
// edges chamfered; the side shows only in the choice of picture.
class CLineViewer : public CAbstractViewer
{
public:
    CLineViewer();

    void SetDepth(double d) override { m_dDepth = d; }
    void SetToolUpHeight(double d) override { m_dToolUpHeight = d; }
    void SetStartPoint(const CVector& v) override { m_vStartPoint = v; }
    void SetEndPoint(const CVector& v) override { m_vEndPoint = v; }
    void SetStartExtension(double d) override { m_dStartExtension = d; }
    void SetEndExtension(double d) override { m_dEndExtension = d; }
    void SetChamferWidth(double d) override { m_dChamferWidth = d; }
    void SetGrooveWidth(double d) override { m_dGrooveWidth = d; }

    enum class Value {
        ToolUpHeight,
        Depth,
        StartPoint,
        EndPoint,
        StartExtension,
        EndExtension,
        LineLength, // start to end, without the extensions
        ChamferWidth,
        GrooveWidth,
    };
    using Label = TLabel<Value>;
    // The labels of a picture in drawing order: those of the cut grooves for 1728, 1730 and 1732,
    // those of the chamfered ones for any other id.
    static std::span<const Label> LabelsOf(unsigned int bitmapId);

protected:
    void DrawLabels(IPreviewCanvas& canvas) override;

private:
    // The value as a point, or as a length in x.
    CVector ValueOf(Value value) const;

    CVector m_vStartPoint;
    CVector m_vEndPoint;
    double m_dStartExtension = 0.0;
    double m_dEndExtension = 0.0;
    double m_dDepth = 0.0;
    double m_dToolUpHeight = 0.0;
    double m_dChamferWidth = 0.0;
    double m_dGrooveWidth = 0.0;
};
