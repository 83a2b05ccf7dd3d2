/*
 * Lets the user describe a rectangle to be faced in one of three ways. The constant tables tie
 * control ids to value slots, pick buttons and visible groups, and the constructor hands most of
 * them to the shared plan-shape base. Each choice in the combo box goes through UpdateControls,
 * which applies the matching row and returns the preview picture to draw.
 */
#include "app/pages/SurfacePage.h"

#include "operations/surface/SurfaceFactory.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

namespace {

using Kind = CPageExchange::Kind;
using Getter = CShapePage::Getter;

// Slot numbers for the page's values; kFields and kPlanValues both refer to them, so a new value
// needs its place here first.
enum Value { LowerLeftX, LowerLeftY, UpperRightX, UpperRightY, CentreX, CentreY, Width, Length, Depth,
             ToolUpHeight };

constexpr CShapePage::NumericField kFields[] = {
    {2600, LowerLeftX, Kind::Length},    {2601, LowerLeftY, Kind::Length},
    {2602, UpperRightX, Kind::Length},   {2603, UpperRightY, Kind::Length},
    {2604, CentreX, Kind::Length},       {2605, CentreY, Kind::Length},
    {2606, Width, Kind::LengthNoMinus},  {2607, Length, Kind::LengthNoMinus},
    {2608, Depth, Kind::Length},         {2609, ToolUpHeight, Kind::Length},
};
constexpr int kUnitLabels[] = {2100, 2101, 2102, 2103, 2104, 2105, 2106};
// Each entry is a pick button followed by the X and Y fields it belongs to: 2655 goes with 2600
// and 2601, the lower-left corner.
constexpr CShapePage::PickButton kPicks[] = {{2655, 2600, 2601}, {2659, 2602, 2603}, {2663, 2604, 2605}};
constexpr CShapePage::GetterField kGetters[] = {{Getter::Depth, 2608}, {Getter::ToolUpHeight, 2609}};
constexpr CPlanShapePage::PlanValues kPlanValues = {LowerLeftX, UpperRightX, CentreX, Width, Length, -1};

constexpr int kLowerLeft[] = {2652, 2653, 2600, 2654, 2601, 2100, 2655};
constexpr int kUpperRight[] = {2656, 2657, 2602, 2658, 2603, 2101, 2659};
constexpr int kCentre[] = {2660, 2661, 2604, 2662, 2605, 2102, 2663};
constexpr int kWidth[] = {2664, 2606, 2103};
constexpr int kLength[] = {2665, 2607, 2104};
constexpr std::span<const int> kShapeGroups[] = {kLowerLeft, kUpperRight, kCentre, kWidth, kLength};

// Each row names the groups its choice uses, so CornerAndSides works with kLowerLeft, kWidth and
// kLength. The groups must also be in kShapeGroups, the full set handed over beside the rows.
constexpr CPlanShapePage::ShapeRow kShapeRows[] = {
    {ShapeSpec::TwoCorners, {kLowerLeft, kUpperRight}, 155, {1739}},
    {ShapeSpec::CornerAndSides, {kLowerLeft, kWidth, kLength}, 156, {1739}},
    {ShapeSpec::CentreAndSides, {kCentre, kWidth, kLength}, 154, {1741}},
};
constexpr int kOtherPreview = 1739;

} // namespace

CSurfacePage::CSurfacePage(QWidget* parent)
    : CPlanShapePage(IDD, {kFields, kUnitLabels, kPicks, kGetters}, kPlanValues, {IDC_SHAPE_SPEC, 0}, parent)
{
}

CMillingFactory* CSurfacePage::Factory() const
{
    return CSurfaceFactory::GetInstance();
}

QList<SRequiredControl> CSurfacePage::PageControls() const
{
    return ControlsOf<QLabel>({IDC_ILLUSTRATION}) + ControlsOf<QComboBox>({IDC_SHAPE_SPEC}) +
           ControlsOf<QCheckBox>({IDC_RESET_Z_ORIGIN}) + RowControls(kShapeGroups, {}, {});
}

// The combo box is filled before UpdateControls applies the choice, and the handler is connected
// last, so filling the box cannot call it.
bool CSurfacePage::OnInitDialog()
{
    CShapePage::OnInitDialog();
    FillShapeSpecCombo(IDC_SHAPE_SPEC, false);
    UpdateControls();
    OnSelChange(IDC_SHAPE_SPEC, [this] { OnSelchangeShapeSpec(); });
    // The check changes nothing drawn: the next redraw or Cut takes it.
    return true;
}

void CSurfacePage::ExchangeOptions(CDataExchange& dx)
{
    dx.Check(IDC_RESET_Z_ORIGIN, m_nResetZOrigin);
}

int CSurfacePage::UpdateControls()
{
    // With no matching row the result is null, so the fallback picture 1739 is returned;
    // CentreAndSides gives 1741.
    const ShapeRow* row = ApplyShapeChoice(kShapeRows, kShapeGroups, IDC_ILLUSTRATION);
    return row ? row->previews[0] : kOtherPreview;
}
