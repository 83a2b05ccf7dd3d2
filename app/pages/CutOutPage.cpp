#include "app/pages/CutOutPage.h"

#include "common/Units.h"
#include "operations/cutout/CutOutFactory.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>

namespace {

using Kind = CPageExchange::Kind;
using Getter = CShapePage::Getter;

enum Value { LowerLeftX, LowerLeftY, UpperRightX, UpperRightY, RoundingX, RoundingY, CentreX, CentreY, Size,
             Length, Width, Depth, ToolUpHeight, ChamferWidth };

// In the order the fields are read: 2300 to 2313.
constexpr CShapePage::NumericField kFields[] = {
    {2300, LowerLeftX, Kind::Length},    {2301, LowerLeftY, Kind::Length},  {2302, UpperRightX, Kind::Length},
    {2303, UpperRightY, Kind::Length},   {2304, RoundingX, Kind::Length},   {2305, RoundingY, Kind::Length},
    {2306, CentreX, Kind::Length},       {2307, CentreY, Kind::Length},     {2308, Size, Kind::LengthNoMinus},
    {2309, Length, Kind::LengthNoMinus}, {2310, Width, Kind::LengthNoMinus}, {2311, Depth, Kind::Length},
    {2312, ToolUpHeight, Kind::Length},  {2313, ChamferWidth, Kind::LengthNoMinus},
};
constexpr int kUnitLabels[] = {2100, 2101, 2102, 2103, 2104, 2105, 2106, 2107, 2108, 2109};
constexpr CShapePage::PickButton kPicks[] = {{2370, 2300, 2301}, {2350, 2302, 2303}, {2357, 2306, 2307}};
constexpr CShapePage::GetterField kGetters[] = {
    {Getter::Depth, 2311}, {Getter::ToolUpHeight, 2312}, {Getter::ChamferWidth, 2313}};
constexpr CPlanShapePage::PlanValues kPlanValues = {LowerLeftX, UpperRightX, CentreX, Width, Length, Size};

constexpr int kLowerLeft[] = {2367, 2368, 2300, 2369, 2301, 2100, 2370};
constexpr int kUpperRight[] = {2371, 2372, 2302, 2373, 2303, 2101, 2350};
constexpr int kCentre[] = {2354, 2355, 2306, 2356, 2307, 2103, 2357};
constexpr int kSize[] = {2358, 2308, 2104};
constexpr int kWidth[] = {2359, 2310, 2105};
constexpr int kLength[] = {2360, 2309, 2106};
constexpr int kRounding[] = {2351, 2352, 2304, 2353, 2305, 2102};
constexpr int kChamferWidth[] = {2375, 2313, 2109};
constexpr int kDepth[] = {2361, 2311, 2107};
constexpr std::span<const int> kShapeGroups[] = {kLowerLeft, kUpperRight, kCentre,       kSize, kWidth,
                                                 kLength,    kRounding,   kChamferWidth, kDepth};

// The previews of a row: cut along the outline, chamfered edge.
enum Preview { CutPreview, ChamferPreview };
constexpr CPlanShapePage::ShapeRow kShapeRows[] = {
    {ShapeSpec::TwoCorners, {kLowerLeft, kUpperRight, kRounding}, 1210, {1716, 1717}},
    {ShapeSpec::CornerAndSides, {kLowerLeft, kWidth, kLength, kRounding}, 1211, {1718, 1719}},
    {ShapeSpec::CentreAndSides, {kCentre, kWidth, kLength, kRounding}, 1212, {1720, 1721}},
    {ShapeSpec::Circle, {kCentre, kSize}, 1213, {1722, 1723}},
    {ShapeSpec::Ellipse, {kCentre, kWidth, kLength}, 1214, {1724, 1725}},
};
constexpr int kOtherPreview = 1716;

} // namespace

CCutOutPage::CCutOutPage(QWidget* parent)
    : CPlanShapePage(IDD, {kFields, kUnitLabels, kPicks, kGetters}, kPlanValues, {IDC_SHAPE_SPEC, IDC_SIZE_SPEC}, parent)
{
}

CMillingFactory* CCutOutPage::Factory() const
{
    return CCutOutFactory::GetInstance();
}

QList<SRequiredControl> CCutOutPage::PageControls() const
{
    return ControlsOf<QRadioButton>({IDC_RECTANGLE, IDC_CIRCLE}) + ControlsOf<QLabel>({IDC_ILLUSTRATION}) +
           ControlsOf<QComboBox>({IDC_SHAPE_SPEC}) + ControlsOf<QCheckBox>({IDC_CHAMFER_EDGE}) +
           RowControls(kShapeGroups, {IDC_SIZE_SPEC}, {});
}

bool CCutOutPage::OnInitDialog()
{
    CShapePage::OnInitDialog();
    FillShapeSpecCombo(IDC_SHAPE_SPEC, IsRound());
    FillCombo(IDC_SIZE_SPEC, {SizeSpec::Diameter, SizeSpec::Radius});
    UpdateControls();
    const auto onShapeKind = [this] {
        UpdateData(true);
        OnClickedShapeKind();
    };
    OnCommand(IDC_RECTANGLE, onShapeKind);
    OnCommand(IDC_CIRCLE, onShapeKind);
    OnSelChange(IDC_SHAPE_SPEC, [this] { OnSelchangeShapeSpec(); });
    OnSelChange(IDC_SIZE_SPEC, [this] { OnSelchangeSizeSpec(); });
    OnCommand(IDC_CHAMFER_EDGE, [this] {
        UpdateData(true);
        OnSelchangeShapeSpec();
    });
    return true;
}

void CCutOutPage::ExchangeOptions(CDataExchange& dx)
{
    dx.Radio(IDC_RECTANGLE, m_nShapeKind);
    dx.Check(IDC_CHAMFER_EDGE, m_nChamferEdge);
}

int CCutOutPage::UpdateControls()
{
    const ShapeRow* row = ApplyShapeChoice(kShapeRows, kShapeGroups, IDC_ILLUSTRATION);
    const bool chamfer = m_nChamferEdge != 0;
    EnableControls(kChamferWidth, chamfer);
    EnableControls(kDepth, !chamfer);
    if (!row)
        return kOtherPreview;
    return row->previews[chamfer ? ChamferPreview : CutPreview];
}

int CCutOutPage::GetShapeType(int nShapeSpec)
{
    if (IsRound())
        return nShapeSpec == ShapeSpec::Circle ? 4 : 5;
    // Corners rounded by no more than the tolerance are sharp.
    return IsEqual(Value(RoundingX), 0.0) && IsEqual(Value(RoundingY), 0.0) ? 2 : 3;
}

CVector CCutOutPage::GetSize(int nShapeSpec, int nSizeSpec)
{
    return IsRound() ? Shape().Radii(nShapeSpec, nSizeSpec) : CVector(Value(RoundingX), Value(RoundingY));
}
