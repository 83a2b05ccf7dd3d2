/*
 * Draws the value labels of the surface preview from one fixed table. The bitmap id decides how
 * many leading entries of that table apply, and DrawLabels hands those to DrawLabelTable with a
 * callback that reads each value from the fields the setters filled.
 */
#include "operations/surface/SurfaceViewer.h"

#include <array>

namespace {

using Label = CSurfaceViewer::Label;
using Value = CSurfaceViewer::Value;
using namespace label_table;

constexpr unsigned int kByCorners = 1739;
constexpr unsigned int kByCentre = 1741;

// Section with the tool-up height and the depth, then the plan of the area; 1741 adds its centre.
constexpr std::array<Label, 7> kLabels = {{
    {Value::ToolUpHeight, {LF, 585, 105, 785, 155, L}},
    {Value::Depth, {LF, 720, 140, 920, 190, L}},
    {Value::EndPoint, {PT, 675, 210, 875, 260, L}},
    {Value::Height, {LF, 722, 290, 922, 340, L}},
    {Value::Width, {LF, 584, 374, 784, 424, L}},
    {Value::StartPoint, {PT, 395, 400, 515, 450, R}},
    {Value::CenterPoint, {PT, 500, 310, 700, 360, C}},
}};
// Both counts are prefix lengths of kLabels, so its order matters: the two section labels come
// first, then the four for corners and sides, and the centre last.
constexpr std::size_t kSectionLabels = 2;
constexpr std::size_t kByCornersLabels = 6;

} // namespace

CSurfaceViewer::CSurfaceViewer()
{
    m_nBitmapID = kByCorners;
}

std::span<const CSurfaceViewer::Label> CSurfaceViewer::LabelsOf(unsigned int bitmapId)
{
    const std::span<const Label> all(kLabels);
    switch (bitmapId) {
    case kByCorners:
        return all.first(kByCornersLabels);
    case kByCentre:
        return all;
    // An unknown picture still gets the tool-up height and depth.
    default:
        return all.first(kSectionLabels);
    }
}

void CSurfaceViewer::DrawLabels(IPreviewCanvas& canvas)
{
    DrawLabelTable(canvas, LabelsOf(m_nBitmapID), [this](Value value) { return ValueOf(value); });
}

CVector CSurfaceViewer::ValueOf(Value value) const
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
    case Value::CenterPoint:
        return m_vCenterPoint;
    case Value::Width:
        // Computed on each call, so it follows later setter calls: start x 10 and end x 50 give
        // {40, 0}.
        return {m_vEndPoint.x - m_vStartPoint.x, 0.0};
    case Value::Height:
        return {m_vEndPoint.y - m_vStartPoint.y, 0.0};
    }
    return {};
}
