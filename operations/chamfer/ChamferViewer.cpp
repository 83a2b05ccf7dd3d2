/*
 * Labels the chamfer preview with the current values. The bitmap id selects one of two tables, and
 * ValueOf supplies the value for each kind of entry, so a new kind needs a table row and a case
 * there.
 */
#include "operations/chamfer/ChamferViewer.h"

#include <cmath>

namespace {

using Label = CChamferViewer::Label;
using Value = CChamferViewer::Value;
using namespace label_table;

// Chamfer on the left: the edge length stands on the open side, right of the edge.
constexpr Label kLeft[] = {
    {Value::ToolUpHeight, {LF, 510, 105, 710, 155, L}},
    {Value::Width, {LF, 552, 200, 752, 250, L}},
    {Value::EndPoint, {PT, 550, 235, 750, 285, L}},
    {Value::StartPoint, {PT, 550, 370, 750, 420, L}},
    {Value::EdgeLength, {LF, 635, 300, 835, 350, L}},
};

// Chamfer on the right: the edge length stands left of the edge.
constexpr Label kRight[] = {
    {Value::ToolUpHeight, {LF, 665, 105, 865, 155, L}},
    {Value::Width, {LF, 572, 200, 772, 250, L}},
    {Value::EndPoint, {PT, 550, 235, 750, 285, L}},
    {Value::StartPoint, {PT, 550, 370, 750, 420, L}},
    {Value::EdgeLength, {LF, 450, 300, 510, 350, R}},
};

} // namespace

CChamferViewer::CChamferViewer()
{
    // Must equal the id tested in LabelsOf, or the preview would start with the right-hand labels.
    m_nBitmapID = 1726;
}

std::span<const CChamferViewer::Label> CChamferViewer::LabelsOf(unsigned int bitmapId)
{
    if (bitmapId == 1726)
        return kLeft;
    // Any other id gets this table. The span stays valid because both tables have static storage.
    return kRight;
}

void CChamferViewer::DrawLabels(IPreviewCanvas& canvas)
{
    DrawLabelTable(canvas, LabelsOf(m_nBitmapID), [this](Value value) { return ValueOf(value); });
}

// A single number travels in x with y zero, while points are returned whole.
CVector CChamferViewer::ValueOf(Value value) const
{
    switch (value) {
    case Value::ToolUpHeight:
        return {m_dToolUpHeight, 0.0};
    case Value::Width:
        return {m_dWidth, 0.0};
    case Value::StartPoint:
        return m_vStartPoint;
    case Value::EndPoint:
        return m_vEndPoint;
    case Value::EdgeLength:
        // Derived from the two points in plan: (0, 0) to (30, 40) shows 50.
        return {std::hypot(m_vEndPoint.x - m_vStartPoint.x, m_vEndPoint.y - m_vStartPoint.y), 0.0};
    }
    return {};
}
