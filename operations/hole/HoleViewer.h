#pragma once

#include "operations/AbstractViewer.h"

// The Hole preview: a milled or drilled round hole, a slot, and either with its edge chamfered,
// each picture labelled with the values it shows.
class CHoleViewer : public CAbstractViewer
{
public:
    CHoleViewer();

    void SetDepth(double d) override { m_dDepth = d; }
    void SetToolUpHeight(double d) override { m_dToolUpHeight = d; }
    void SetSize(const CVector& v) override { m_vSize = v; }
    void SetStartPoint(const CVector& v) override { m_vStartPoint = v; }
    void SetAngle(double d) override { m_dAngle = d; }
    void SetWidth(double d) override { m_dWidth = d; }
    void SetChamferWidth(double d) override { m_dChamferWidth = d; }

    // The value a label of a picture shows.
    enum class Value {
        ToolUpHeight,
        Depth,
        Centre,
        Diameter,     // 2 x the hole's radius
        SlotLength,   // overall, end to end
        SlotAcross,   // 2 x the end radius
        Angle,        // degrees whatever the length unit
        ChamferWidth,
    };
    using Label = TLabel<Value>;
    // The labels of a picture in drawing order; none for an id that is not a Hole picture.
    static std::span<const Label> LabelsOf(unsigned int bitmapId);

protected:
    void DrawLabels(IPreviewCanvas& canvas) override;

private:
    // The value as a point, or as a length or angle in x.
    CVector ValueOf(Value value) const;

    CVector m_vStartPoint;
    CVector m_vSize;
    double m_dDepth = 0.0;
    double m_dToolUpHeight = 0.0;
    double m_dWidth = 0.0;
    double m_dAngle = 0.0;
    double m_dChamferWidth = 0.0;
};
