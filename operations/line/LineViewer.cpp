/*
 * Labels the Line preview's picture with the current values. The picture's id selects one of two
 * constant tables, and each label in it names a value that ValueOf reads from the fields filled by
 * the setters. A value not yet set is therefore drawn from its initial state.
 */
#include "operations/line/LineViewer.h"

#include <cmath>

namespace {

using Label = CLineViewer::Label;
using Value = CLineViewer::Value;
using namespace label_table;

// Section along the groove with tool-up height and depth, plan with the line and its extensions.
constexpr Label kCut[] = {
    {Value::ToolUpHeight, {LF, 585, 105, 785, 155, L}},
    {Value::Depth, {LF, 745, 140, 945, 190, L}},
    {Value::StartPoint, {PT, 440, 255, 560, 305, R}},
    {Value::EndPoint, {PT, 560, 220, 680, 270, R}},
    {Value::StartExtension, {LF, 520, 380, 720, 430, L}},
    {Value::EndExtension, {LF, 680, 300, 880, 350, L}},
    {Value::LineLength, {LF, 606, 340, 806, 390, L}},
};

// Section across the groove with the chamfers in place of the depth.
constexpr Label kChamfer[] = {
    {Value::ToolUpHeight, {LF, 665, 95, 865, 145, L}},
    {Value::ChamferWidth, {LF, 675, 190, 875, 240, L}},
    {Value::GrooveWidth, {LF, 550, 185, 750, 235, L}},
    {Value::StartPoint, {PT, 440, 255, 560, 305, R}},
    {Value::EndPoint, {PT, 560, 220, 680, 270, R}},
    {Value::StartExtension, {LF, 520, 380, 720, 430, L}},
    {Value::EndExtension, {LF, 680, 300, 880, 350, L}},
    {Value::LineLength, {LF, 606, 340, 806, 390, L}},
};

} // namespace

CLineViewer::CLineViewer()
{
    // This id is one of those LabelsOf maps to the cut groove's labels.
    m_nBitmapID = 1732;
}

std::span<const CLineViewer::Label> CLineViewer::LabelsOf(unsigned int bitmapId)
{
    // A new picture of a cut groove needs its id listed here, or it gets the chamfer labels and
    // shows no depth.
    switch (bitmapId) {
    case 1728:
    case 1730:
    case 1732:
        return kCut;
    default:
        return kChamfer;
    }
}

void CLineViewer::DrawLabels(IPreviewCanvas& canvas)
{
    DrawLabelTable(canvas, LabelsOf(m_nBitmapID), [this](Value value) { return ValueOf(value); });
}

CVector CLineViewer::ValueOf(Value value) const
{
    switch (value) {
    case Value::ToolUpHeight:
        return {m_dToolUpHeight, 0.0};
    case Value::Depth:
        return {m_dDepth, 0.0};
    case Value::StartPoint:
        return m_vStartPoint;
    case Value::EndPoint:
        return m_vEndPoint;
    case Value::StartExtension:
        return {m_dStartExtension, 0.0};
    case Value::EndExtension:
        return {m_dEndExtension, 0.0};
    case Value::LineLength:
        // Measured in the plan, so a difference in z does not count: from (10, 10) to (40, 50) the
        // length is 50.
        return {std::hypot(m_vEndPoint.x - m_vStartPoint.x, m_vEndPoint.y - m_vStartPoint.y), 0.0};
    case Value::ChamferWidth:
        return {m_dChamferWidth, 0.0};
    case Value::GrooveWidth:
        return {m_dGrooveWidth, 0.0};
    }
    // Every enumerator returns above; a value added to the enum without a case would be labelled
    // from this empty vector.
    return {};
}
