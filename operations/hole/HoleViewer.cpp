/*
 * Supplies the dimension labels drawn over the hole pictures. A table keyed by bitmap id lists for
 * each picture which values appear and where, and DrawLabels looks up the current picture and asks
 * ValueOf for each number. A new label kind therefore needs both a table entry and a case in
 * ValueOf.
 */
#include "operations/hole/HoleViewer.h"

#include <vector>

namespace {

using Label = CHoleViewer::Label;
using Value = CHoleViewer::Value;
using namespace label_table;

// Section with the tool above the work and the hole's depth, plan with the centre.
const std::vector<Label> kDrilled = {
    {Value::ToolUpHeight, {LF, 600, 105, 800, 155, L}},
    {Value::Depth, {LF, 665, 135, 865, 185, L}},
    {Value::Centre, {PT, 560, 235, 760, 285, L}},
};

// The table is built on the first call and then kept, so spans that point into it stay valid.
const CAbstractViewer::TLabelTable<Label>& LabelTable()
{
    // The first entry is the last one plus a diameter; both share kDrilled, so moving a label
    // there moves it in both pictures.
    static const CAbstractViewer::TLabelTable<Label> table = {
        {1734, With(kDrilled, {Value::Diameter, {LF, 554, 320, 754, 370, L}})},
        {1735, // hole, chamfer the edge
         {{Value::Centre, {PT, 560, 235, 760, 285, L}},
          {Value::Diameter, {LF, 554, 320, 754, 370, L}},
          {Value::ToolUpHeight, {LF, 665, 95, 865, 145, L}},
          {Value::ChamferWidth, {LF, 600, 185, 800, 235, L}}}},
        {1736, // slot
         {{Value::SlotLength, {LF, 570, 332, 770, 382, L}},
          {Value::SlotAcross, {LF, 415, 285, 535, 335, R}},
          {Value::Angle, {AG, 644, 258, 844, 308, L}},
          {Value::Centre, {PT, 475, 230, 595, 280, R}},
          {Value::ToolUpHeight, {LF, 600, 105, 800, 155, L}},
          {Value::Depth, {LF, 710, 135, 910, 185, L}}}},
        {1737, // slot, chamfer the edge
         {{Value::SlotLength, {LF, 570, 332, 770, 382, L}},
          {Value::SlotAcross, {LF, 415, 285, 535, 335, R}},
          {Value::Angle, {AG, 644, 258, 844, 308, L}},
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
    // Gives the viewer a picture that has labels from the start, the one showing a diameter.
    m_nBitmapID = 1734;
}

std::span<const CHoleViewer::Label> CHoleViewer::LabelsOf(unsigned int bitmapId)
{
    return LabelsIn(LabelTable(), bitmapId);
}

void CHoleViewer::DrawLabels(IPreviewCanvas& canvas)
{
    DrawLabelTable(canvas, LabelsOf(m_nBitmapID), [this](Value value) { return ValueOf(value); });
}

CVector CHoleViewer::ValueOf(Value value) const
{
    // Single numbers travel in x with y at 0; only the centre uses both coordinates.
    switch (value) {
    case Value::ToolUpHeight:
        return {m_dToolUpHeight, 0.0};
    case Value::Depth:
        return {m_dDepth, 0.0};
    case Value::Centre:
        return m_vStartPoint;
    case Value::Diameter:
        // The record holds radii while the picture shows full sizes, so a stored 5 is drawn as 10.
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
    // Reached only by a value without a case above, which is then shown as zero.
    return {};
}
