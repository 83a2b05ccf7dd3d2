#pragma once

#include "operations/AbstractViewer.h"

// The Chamfer preview: the edge with its chamfer on the left (1726) or the right (1727) of the
// travel direction. The depth follows from the tool and is not shown.
class CChamferViewer : public CAbstractViewer
{
public:
    CChamferViewer();

    void SetToolUpHeight(double d) override { m_dToolUpHeight = d; }
    void SetStartPoint(const CVector& v) override { m_vStartPoint = v; }
    void SetEndPoint(const CVector& v) override { m_vEndPoint = v; }
    void SetWidth(double d) override { m_dWidth = d; }

    enum class Value {
        ToolUpHeight,
        Width, // the chamfer width
        StartPoint,
        EndPoint,
        EdgeLength,
    };
    using Label = TLabel<Value>;
    // The labels of a picture in drawing order: those of the left chamfer for 1726, those of the
    // right one for any other id.
    static std::span<const Label> LabelsOf(unsigned int bitmapId);

protected:
    void DrawLabels(IPreviewCanvas& canvas) override;

private:
    CVector ValueOf(Value value) const;

    CVector m_vStartPoint;
    CVector m_vEndPoint;
    double m_dToolUpHeight = 0.0;
    double m_dWidth = 0.0;
};
