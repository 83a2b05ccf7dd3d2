/*
 * Links each preview picture to the labels written on it and to the values they show. A table
 * gives the label places for a bitmap id; drawing looks up the current id and fetches each value
 * from the members at that moment. A new kind of value therefore needs an entry in the enum, a
 * case in ValueOf and a place in the lists of the pictures that show it.
 */
#include "operations/cutout/CutOutViewer.h"

#include <vector>

namespace {

using Label = CCutOutViewer::Label;
using Value = CCutOutViewer::Value;
using namespace label_table;

constexpr unsigned int kFirstPicture = 1716;

// Rectangle cut out: section with tool-up height and depth, plan with corners, sides and rounding.
const std::vector<Label> kRectangle = {
    {Value::ToolUpHeight, {LF, 585, 105, 785, 155, L}},
    {Value::Depth, {LF, 745, 140, 945, 190, L}},
    {Value::EndPoint, {PT, 690, 195, 890, 245, L}},
    {Value::Height, {LF, 730, 290, 930, 340, L}},
    {Value::Width, {LF, 584, 382, 784, 432, L}},
    {Value::StartPoint, {PT, 390, 405, 510, 455, R}},
    {Value::RadiusX, {LF, 506, 230, 706, 280, L}},
    {Value::RadiusY, {LF, 366, 257, 486, 307, R}},
};
// Kept apart from the list because just one of the three cut-out pictures of a rectangle adds it.
const Label kRectangleCentre = {Value::CenterPoint, {PT, 575, 310, 775, 360, L}};

// Rectangle with its edge chamfered: the chamfer width takes the depth's place.
const std::vector<Label> kChamferRectangle = {
    {Value::ToolUpHeight, {LF, 437, 100, 637, 150, R}},
    {Value::ChamferWidth, {LF, 675, 185, 875, 235, L}},
    {Value::EndPoint, {PT, 685, 215, 885, 265, L}},
    {Value::Height, {LF, 730, 310, 930, 360, L}},
    {Value::Width, {LF, 584, 400, 784, 450, L}},
    {Value::StartPoint, {PT, 395, 423, 515, 473, R}},
    {Value::RadiusX, {LF, 506, 245, 706, 295, L}},
    {Value::RadiusY, {LF, 366, 275, 486, 325, R}},
};
const Label kChamferRectangleCentre = {Value::CenterPoint, {PT, 570, 330, 770, 380, L}};

// Built on the first call, because the lists above are filled at run time during start-up. Being
// static, the table outlives the call, so the returned reference stays valid.
const CAbstractViewer::TLabelTable<Label>& LabelTable()
{
    // Even ids are the cut-out pictures, and each odd id is the chamfered picture of the same
    // shape. A picture with no entry here gets no labels.
    static const CAbstractViewer::TLabelTable<Label> table = {
        {1716, kRectangle},
        {1718, kRectangle},
        {1720, With(kRectangle, kRectangleCentre)},
        {1717, kChamferRectangle},
        {1719, kChamferRectangle},
        {1721, With(kChamferRectangle, kChamferRectangleCentre)},
        {1722, // circle
         {{Value::StartPoint, {PT, 500, 310, 700, 360, C}},
          {Value::TwiceRadiusX, {LF, 313, 290, 513, 340, R}},
          {Value::RadiusX, {LF, 680, 260, 880, 310, L}},
          {Value::ToolUpHeight, {LF, 590, 105, 790, 155, L}},
          {Value::Depth, {LF, 745, 138, 945, 188, L}}}},
        {1723, // circle, chamfer the edge
         {{Value::StartPoint, {PT, 500, 310, 700, 360, C}},
          {Value::TwiceRadiusX, {LF, 313, 290, 513, 340, R}},
          {Value::RadiusX, {LF, 680, 260, 880, 310, L}},
          {Value::ToolUpHeight, {LF, 400, 95, 600, 145, R}},
          {Value::ChamferWidth, {LF, 640, 185, 840, 235, L}}}},
        {1724, // ellipse
         {{Value::ToolUpHeight, {LF, 590, 105, 790, 155, L}},
          {Value::Depth, {LF, 745, 138, 945, 188, L}},
          {Value::StartPoint, {PT, 500, 305, 700, 355, C}},
          {Value::TwiceRadiusX, {LF, 590, 365, 790, 415, L}},
          {Value::TwiceRadiusY, {LF, 705, 290, 905, 340, L}}}},
        {1725, // ellipse, chamfer the edge
         {{Value::StartPoint, {PT, 500, 305, 700, 355, C}},
          {Value::TwiceRadiusX, {LF, 590, 365, 790, 415, L}},
          {Value::TwiceRadiusY, {LF, 705, 290, 905, 340, L}},
          {Value::ToolUpHeight, {LF, 420, 95, 620, 145, R}},
          {Value::ChamferWidth, {LF, 660, 185, 860, 235, L}}}},
    };
    return table;
}

} // namespace

CCutOutViewer::CCutOutViewer()
{
    // Gives the lookup an id that the table contains before another picture is chosen.
    m_nBitmapID = kFirstPicture;
}

std::span<const CCutOutViewer::Label> CCutOutViewer::LabelsOf(unsigned int bitmapId)
{
    return LabelsIn(LabelTable(), bitmapId);
}

void CCutOutViewer::DrawLabels(IPreviewCanvas& canvas)
{
    DrawLabelTable(canvas, LabelsOf(m_nBitmapID), [this](Value value) { return ValueOf(value); });
}

CVector CCutOutViewer::ValueOf(Value value) const
{
    switch (value) {
    case Value::ToolUpHeight:
        return {m_dToolUpHeight, 0.0};
    case Value::Depth:
        return {m_dDepth, 0.0};
    case Value::ChamferWidth:
        return {m_dChamferWidth, 0.0};
    case Value::StartPoint:
        return m_vStartPoint;
    case Value::EndPoint:
        return m_vEndPoint;
    case Value::CenterPoint:
        return m_vCenterPoint;
    case Value::Width:
        // Sides are derived from the corners: (10, 5) and (50, 25) show width 40 and height 20.
        // Nothing is checked here, so reversed corners show as negative lengths.
        return {m_vEndPoint.x - m_vStartPoint.x, 0.0};
    case Value::Height:
        return {m_vEndPoint.y - m_vStartPoint.y, 0.0};
    case Value::RadiusX:
        return {m_vSize.x, 0.0};
    case Value::RadiusY:
        return {m_vSize.y, 0.0};
    // The size holds radii, while these two labels show full diameters: 12 is shown as 24.
    case Value::TwiceRadiusX:
        return {2.0 * m_vSize.x, 0.0};
    case Value::TwiceRadiusY:
        return {2.0 * m_vSize.y, 0.0};
    }
    // Reached only by a value outside the enum's list; the switch has no default, so a compiler
    // can warn when a new entry lacks its case.
    return {};
}
