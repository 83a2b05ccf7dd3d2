#include "operations/hole/HoleViewer.h"

#include "common/LengthUnit.h"
#include "operations/PreviewCanvas.h"

#include <map>
#include <vector>

namespace {

using Label = CHoleViewer::Label;
using Value = CHoleViewer::Value;
using LabelKind = CAbstractViewer::LabelKind;

constexpr LabelKind LF = LabelKind::LengthOverUnit;
constexpr LabelKind PT = LabelKind::Point;
constexpr int L = IPreviewCanvas::AlignLeft;
constexpr int R = IPreviewCanvas::AlignRight;

const QString kDegreeText = QStringLiteral("deg");

// Section with the tool above the work and the hole's depth, plan with the centre.
const std::vector<Label> kDrilled = {
    {Value::ToolUpHeight, {LF, 600, 105, 800, 155, L}},
    {Value::Depth, {LF, 665, 135, 865, 185, L}},
    {Value::Centre, {PT, 560, 235, 760, 285, L}},
};

std::vector<Label> With(std::vector<Label> labels, const Label& more)
{
    labels.push_back(more);
    return labels;
}

const std::map<unsigned int, std::vector<Label>>& LabelTable()
{
    static const std::map<unsigned int, std::vector<Label>> table = {
        {1734, With(kDrilled, {Value::Diameter, {LF, 554, 320, 754, 370, L}})},
        {1735, // hole, chamfer the edge
         {{Value::Centre, {PT, 560, 235, 760, 285, L}},
          {Value::Diameter, {LF, 554, 320, 754, 370, L}},
          {Value::ToolUpHeight, {LF, 665, 95, 865, 145, L}},
          {Value::ChamferWidth, {LF, 600, 185, 800, 235, L}}}},
        {1736, // slot
         {{Value::SlotLength, {LF, 570, 332, 770, 382, L}},
          {Value::SlotAcross, {LF, 415, 285, 535, 335, R}},
          {Value::Angle, {LF, 644, 258, 844, 308, L}},
          {Value::Centre, {PT, 475, 230, 595, 280, R}},
          {Value::ToolUpHeight, {LF, 600, 105, 800, 155, L}},
          {Value::Depth, {LF, 710, 135, 910, 185, L}}}},
        {1737, // slot, chamfer the edge
         {{Value::SlotLength, {LF, 570, 332, 770, 382, L}},
          {Value::SlotAcross, {LF, 415, 285, 535, 335, R}},
          {Value::Angle, {LF, 644, 258, 844, 308, L}},
          {Value::Centre, {PT, 475, 230, 595, 280, R}},
          {Value::ToolUpHeight, {LF, 715, 95, 915, 145, L}},
          {Value::ChamferWidth, {LF, 650, 185, 850, 235, L}}}},
        {1738, kDrilled},
    };
    return table;
}

} // namespace

CHoleViewer::CHoleViewer()
{
    m_nBitmapID = 1734;
}

std::span<const CHoleViewer::Label> CHoleViewer::LabelsOf(unsigned int bitmapId)
{
    const auto& table = LabelTable();
    const auto it = table.find(bitmapId);
    if (it == table.end())
        return {};
    return it->second;
}

void CHoleViewer::DrawLabels(IPreviewCanvas& canvas)
{
    const CLengthUnit unit = DisplayUnit();
    for (const Label& label : LabelsOf(m_nBitmapID)) {
        if (label.value != Value::Angle) {
            DrawLabel(canvas, unit, label.place, ValueOf(label.value));
            continue;
        }
        // An angle has the length's decimals but is never converted to inches.
        const LabelPlace& p = label.place;
        const QString text = QString::number(m_dAngle, 'f', unit.m_nDecimals) + QLatin1Char('\n') + kDegreeText;
        canvas.DrawText(QRect(p.left, p.top, p.right - p.left, p.bottom - p.top), p.align, text);
    }
}

CVector CHoleViewer::ValueOf(Value value) const
{
    switch (value) {
    case Value::ToolUpHeight:
        return {m_dToolUpHeight, 0.0};
    case Value::Depth:
        return {m_dDepth, 0.0};
    case Value::Centre:
        return m_vStartPoint;
    case Value::Diameter:
        return {2.0 * m_vSize.x, 0.0};
    case Value::SlotLength:
        return {m_dWidth, 0.0};
    case Value::SlotAcross:
        return {2.0 * m_vSize.y, 0.0};
    case Value::Angle:
        return {m_dAngle, 0.0};
    case Value::ChamferWidth:
        return {m_dChamferWidth, 0.0};
    }
    return {};
}
