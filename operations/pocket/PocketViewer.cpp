/*
 * Turns a picture number into a list of labels, and each label into the number or point it shows.
 * The setters only store values; DrawLabels looks up the row for m_nBitmapID and passes it on with
 * a callback to ValueOf, so widths, heights and diameters are worked out from the stored fields
 * when asked for, not kept. The twelve rectangle pictures share two base lists, some with a centre
 * label added, while each circle and ellipse picture has a row of its own.
 */
#include "operations/pocket/PocketViewer.h"

#include <vector>

namespace {

using Label = CPocketViewer::Label;
using Value = CPocketViewer::Value;
using namespace label_table;

// Rectangle pocket without chamfer: section with tool-up height and depth, plan with both corners.
const std::vector<Label> kRectangle = {
    {Value::ToolUpHeight, {LF, 590, 105, 790, 155, L}},
    {Value::Depth, {LF, 745, 140, 945, 190, L}},
    {Value::EndPoint, {PT, 685, 200, 885, 250, L}},
    {Value::Height, {LF, 725, 290, 925, 340, L}},
    {Value::Width, {SP, 584, 374, 784, 424, L}},
    {Value::StartPoint, {PT, 395, 405, 515, 455, R}},
};
// Kept apart from the shared list because only pictures 1708, 1710 and 1711 add it, for rectangles
// that also show their centre.
const Label kRectangleCentre = {Value::CenterPoint, {PT, 500, 310, 700, 360, C}};

// Rectangle with its edge chamfered: chamfer width and corner radius take the depth's place.
const std::vector<Label> kChamferRectangle = {
    {Value::ToolUpHeight, {LF, 750, 95, 950, 145, L}},
    {Value::ChamferWidth, {SP, 675, 190, 875, 240, L}},
    {Value::CornerR, {SP, 515, 280, 715, 330, L}},
    {Value::EndPoint, {PT, 675, 215, 875, 265, L}},
    {Value::Height, {LF, 720, 305, 920, 355, L}},
    {Value::Width, {SP, 574, 390, 774, 440, L}},
    {Value::StartPoint, {PT, 385, 410, 505, 460, R}},
};
const Label kChamferRectangleCentre = {Value::CenterPoint, {PT, 489, 320, 689, 370, C}};

// The table is built on the first call and lives until the program ends, so spans into its rows
// stay valid after the function returns.
const CAbstractViewer::TLabelTable<Label>& LabelTable()
{
    // Rectangle rows are grouped by layout, not by number: the chamfered ones are 1701, 1705 and
    // 1709, so a new picture must go with the list whose positions fit it.
    static const CAbstractViewer::TLabelTable<Label> table = {
        {1700, kRectangle},
        {1702, kRectangle},
        {1703, kRectangle},
        {1704, kRectangle},
        {1706, kRectangle},
        {1707, kRectangle},
        {1708, With(kRectangle, kRectangleCentre)},
        {1710, With(kRectangle, kRectangleCentre)},
        {1711, With(kRectangle, kRectangleCentre)},
        {1701, kChamferRectangle},
        {1705, kChamferRectangle},
        {1709, With(kChamferRectangle, kChamferRectangleCentre)},
        {1712, // circle
         {{Value::ToolUpHeight, {LF, 590, 105, 790, 155, L}},
          {Value::Depth, {LF, 745, 140, 945, 190, L}},
          {Value::StartPoint, {PT, 500, 310, 700, 360, C}},
          {Value::TwiceRadiusX, {LF, 315, 290, 515, 340, R}},
          {Value::RadiusX, {LF, 675, 260, 875, 310, L}}}},
        {1713, // circle, chamfer the edge
         {{Value::ToolUpHeight, {LF, 725, 95, 925, 145, L}},
          {Value::ChamferWidth, {SP, 660, 190, 860, 240, L}},
          {Value::StartPoint, {PT, 500, 310, 700, 360, C}},
          {Value::TwiceRadiusX, {LF, 315, 290, 515, 340, R}},
          {Value::RadiusY, {LF, 675, 260, 875, 310, L}}}},
        {1714, // ellipse
         {{Value::ToolUpHeight, {LF, 590, 105, 790, 155, L}},
          {Value::Depth, {LF, 745, 140, 945, 190, L}},
          {Value::StartPoint, {PT, 500, 310, 700, 360, C}},
          {Value::TwiceRadiusX, {SP, 590, 360, 790, 410, L}},
          {Value::TwiceRadiusY, {LF, 705, 287, 905, 337, L}}}},
        {1715, // ellipse, chamfer the edge
         {{Value::ToolUpHeight, {LF, 750, 95, 950, 145, L}},
          {Value::ChamferWidth, {SP, 680, 190, 880, 240, L}},
          {Value::StartPoint, {PT, 500, 310, 700, 360, C}},
          {Value::TwiceRadiusX, {SP, 595, 365, 795, 415, L}},
          {Value::TwiceRadiusY, {LF, 705, 285, 905, 335, L}}}},
    };
    return table;
}

} // namespace

CPocketViewer::CPocketViewer()
{
    // Starts on a plain rectangle picture, so there is a row of labels to draw before another
    // picture is chosen.
    m_nBitmapID = 1700;
}

std::span<const CPocketViewer::Label> CPocketViewer::LabelsOf(unsigned int bitmapId)
{
    return LabelsIn(LabelTable(), bitmapId);
}

void CPocketViewer::DrawLabels(IPreviewCanvas& canvas)
{
    DrawLabelTable(canvas, LabelsOf(m_nBitmapID), [this](Value value) { return ValueOf(value); });
}

// Lengths travel in x with y left at 0, which lets points and lengths share one return type.
CVector CPocketViewer::ValueOf(Value value) const
{
    switch (value) {
    case Value::ToolUpHeight:
        return {m_dToolUpHeight, 0.0};
    case Value::Depth:
        return {m_dDepth, 0.0};
    case Value::StartPoint:
        return m_vStart;
    case Value::EndPoint:
        return m_vEnd;
    case Value::CenterPoint:
        return m_vCenter;
    case Value::Width:
        // The difference keeps its sign: start x 10 and end x 60 give 50, but swapped corners give
        // -50.
        return {m_vEnd.x - m_vStart.x, 0.0};
    case Value::Height:
        return {m_vEnd.y - m_vStart.y, 0.0};
    case Value::ChamferWidth:
        return {m_dChamferWidth, 0.0};
    case Value::CornerR:
        return {m_dCornerR, 0.0};
    case Value::RadiusX:
        return {m_vSize.x, 0.0};
    case Value::RadiusY:
        return {m_vSize.y, 0.0};
    case Value::TwiceRadiusX:
        // The stored size is a radius here, so 25 is shown as 50 across.
        return {2.0 * m_vSize.x, 0.0};
    case Value::TwiceRadiusY:
        return {2.0 * m_vSize.y, 0.0};
    }
    // Reached only by a value without a case above; a new enumerator needs its own case or it
    // yields this default vector.
    return {};
}
