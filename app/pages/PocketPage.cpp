/*
 * Binds the controls of a pocket form to the tables that the shape page base works from, and keeps
 * its rectangle, round, corner and chamfer choices consistent. OnInitDialog fills the combo boxes,
 * sets the enabled state once and then connects the handlers. A click is read into the option
 * flags first, conflicting options are cleared, and the shape-choice handlers take over.
 * UpdateControls turns the flags and the selected shape into enabled controls and a preview id.
 */
#include "app/pages/PocketPage.h"

#include "operations/pocket/PocketFactory.h"

#include <QComboBox>
#include <QLabel>
#include <QRadioButton>

namespace {

using Kind = CPageExchange::Kind;
using Getter = CShapePage::Getter;

// Indexes into the base's value array, which is sized by the highest index a field names: CornerR
// is 12, so the page holds 13 values.
enum Value { LowerLeftX, LowerLeftY, UpperRightX, UpperRightY, CentreX, CentreY, Size, Width, Length, Depth,
             ToolUpHeight, ChamferWidth, CornerR };

constexpr CShapePage::NumericField kFields[] = {
    {2200, LowerLeftX, Kind::Length},       {2201, LowerLeftY, Kind::Length},
    {2202, UpperRightX, Kind::Length},      {2203, UpperRightY, Kind::Length},
    {2204, CentreX, Kind::Length},          {2205, CentreY, Kind::Length},
    {2206, Size, Kind::LengthNoMinus},      {2207, Width, Kind::LengthNoMinus},
    {2208, Length, Kind::LengthNoMinus},    {2209, Depth, Kind::Length},
    {2210, ToolUpHeight, Kind::Length},     {2211, ChamferWidth, Kind::LengthNoMinus},
    {2212, CornerR, Kind::LengthNoMinus},
};
constexpr int kUnitLabels[] = {2100, 2101, 2102, 2103, 2104, 2105, 2106, 2107, 2108, 2109};
constexpr CShapePage::PickButton kPicks[] = {{2256, 2200, 2201}, {2260, 2202, 2203}, {2264, 2204, 2205}};
// Getters left out here, such as StartExtension or GrooveWidth, answer 0 through ValueOf.
constexpr CShapePage::GetterField kGetters[] = {
    {Getter::Depth, 2209}, {Getter::ToolUpHeight, 2210}, {Getter::ChamferWidth, 2211}, {Getter::CornerR, 2212}};
constexpr CPlanShapePage::PlanValues kPlanValues = {LowerLeftX, UpperRightX, CentreX, Width, Length, Size};

// The controls that the shape choice switches on and off, group by group.
constexpr int kLowerLeft[] = {2253, 2254, 2200, 2255, 2201, 2100, 2256};
constexpr int kUpperRight[] = {2257, 2258, 2202, 2259, 2203, 2101, 2260};
constexpr int kCentre[] = {2261, 2262, 2204, 2263, 2205, 2102, 2264};
// 2265 is the diameter or radius combo box, so PageControls has to name it as one; RowControls
// would otherwise demand a label.
constexpr int kSize[] = {2265, 2206, 2103};
constexpr int kWidth[] = {2266, 2207, 2104};
constexpr int kLength[] = {2267, 2208, 2105};
constexpr int kChamferWidth[] = {2274, 2211, 2108};
constexpr int kCornerR[] = {2275, 2212, 2109};
constexpr int kDepth[] = {2268, 2209, 2106};
constexpr int kOptionChecks[] = {CPocketPage::IDC_CORNER_SQUARING, CPocketPage::IDC_CORNERS_ONLY,
                                 CPocketPage::IDC_CHAMFER_EDGE};
constexpr std::span<const int> kShapeGroups[] = {kLowerLeft, kUpperRight, kCentre, kSize,   kWidth,
                                                 kLength,    kChamferWidth, kCornerR, kDepth, kOptionChecks};

// The previews of a row by option: corner squaring, corners only, plain, chamfered edge.
enum Preview { SquaringPreview, CornersOnlyPreview, PlainPreview, ChamferPreview };
// The four pictures are indexed by Preview. Circle and ellipse repeat their plain picture for the
// corner options: a chamfered circle takes previews[3], 1713, and the other circles 1712.
constexpr CPlanShapePage::ShapeRow kShapeRows[] = {
    {ShapeSpec::TwoCorners, {kLowerLeft, kUpperRight}, 1201, {1703, 1702, 1700, 1701}},
    {ShapeSpec::CornerAndSides, {kLowerLeft, kWidth, kLength}, 1202, {1707, 1706, 1704, 1705}},
    {ShapeSpec::CentreAndSides, {kCentre, kWidth, kLength}, 1203, {1711, 1710, 1708, 1709}},
    {ShapeSpec::Circle, {kCentre, kSize}, 1204, {1712, 1712, 1712, 1713}},
    {ShapeSpec::Ellipse, {kCentre, kWidth, kLength}, 1205, {1714, 1714, 1714, 1715}},
};
constexpr int kOtherPreview = 1700;

bool IsRoundSpec(int spec)
{
    return spec == ShapeSpec::Circle || spec == ShapeSpec::Ellipse;
}

} // namespace

CPocketPage::CPocketPage(QWidget* parent)
    : CPlanShapePage(IDD, {kFields, kUnitLabels, kPicks, kGetters}, kPlanValues, {IDC_SHAPE_SPEC, IDC_SIZE_SPEC}, parent)
{
}

CMillingFactory* CPocketPage::Factory() const
{
    return CPocketFactory::GetInstance();
}

QList<SRequiredControl> CPocketPage::PageControls() const
{
    return ControlsOf<QRadioButton>({IDC_RECTANGLE, IDC_CIRCLE}) + ControlsOf<QLabel>({IDC_ILLUSTRATION}) +
           ControlsOf<QComboBox>({IDC_SHAPE_SPEC}) +
           RowControls(kShapeGroups, {IDC_SIZE_SPEC}, QList<int>(std::begin(kOptionChecks), std::end(kOptionChecks)));
}

bool CPocketPage::OnInitDialog()
{
    CShapePage::OnInitDialog();
    // The combo boxes must be filled before UpdateControls, which reads the selected shape; the
    // handlers are connected last so that the filling does not call them.
    FillShapeSpecCombo(IDC_SHAPE_SPEC, IsRound());
    FillCombo(IDC_SIZE_SPEC, {SizeSpec::Diameter, SizeSpec::Radius});
    UpdateControls();
    OnCommand(IDC_RECTANGLE, [this] { OnClickedShapeKind(); });
    OnCommand(IDC_CIRCLE, [this] { OnClickedShapeKind(); });
    OnSelChange(IDC_SHAPE_SPEC, [this] { OnSelchangeShapeSpec(); });
    OnSelChange(IDC_SIZE_SPEC, [this] { OnSelchangeSizeSpec(); });
    OnCommand(IDC_CORNER_SQUARING, [this] { OnClickedCornerOption(); });
    OnCommand(IDC_CORNERS_ONLY, [this] { OnClickedCornerOption(); });
    OnCommand(IDC_CHAMFER_EDGE, [this] { OnClickedChamferEdge(); });
    return true;
}

void CPocketPage::ExchangeOptions(CDataExchange& dx)
{
    dx.Radio(IDC_RECTANGLE, m_nShapeKind);
    dx.Check(IDC_CORNER_SQUARING, m_nCornerSquaring);
    dx.Check(IDC_CORNERS_ONLY, m_nCornersOnly);
    dx.Check(IDC_CHAMFER_EDGE, m_nChamferEdge);
}

int CPocketPage::UpdateControls()
{
    const int spec = ComboSelection(IDC_SHAPE_SPEC);
    const ShapeRow* row = ApplyShapeChoice(kShapeRows, kShapeGroups, IDC_ILLUSTRATION);
    const bool chamfer = m_nChamferEdge != 0;
    const bool cornerOption = m_nCornerSquaring != 0 || m_nCornersOnly != 0;
    // On a rectangle the chamfer and the corner options exclude each other: while one is ticked
    // the others are greyed. A round shape can be chamfered whatever the corner flags say.
    EnableControl(IDC_CHAMFER_EDGE, IsRoundSpec(spec) || !cornerOption);
    EnableControls(kChamferWidth, chamfer);
    // A chamfered outline takes its depth from the chamfer.
    EnableControls(kDepth, !chamfer);
    if (!row)
        return kOtherPreview;
    if (!IsRoundSpec(spec)) {
        EnableControls(kCornerR, chamfer);
        EnableControl(IDC_CORNER_SQUARING, m_nCornersOnly == 0 && !chamfer);
        EnableControl(IDC_CORNERS_ONLY, m_nCornerSquaring == 0 && !chamfer);
    }
    // Corner squaring wins over corners only, and both win over the chamfer.
    const Preview preview = m_nCornerSquaring != 0 ? SquaringPreview
                            : m_nCornersOnly != 0  ? CornersOnlyPreview
                            : chamfer              ? ChamferPreview
                                                   : PlainPreview;
    return row->previews[preview];
}

void CPocketPage::OnClickedShapeKind()
{
    UpdateData(true);
    // Spec 0 stands for no selection, so a round page answers 5 here whichever round shape is
    // chosen, and a rectangle 2.
    if (GetShapeType(0) == 5) {
        // Circles and ellipses have no corners.
        m_nCornerSquaring = 0;
        m_nCornersOnly = 0;
        UpdateControls();
        // Without this the boxes would keep their ticks and the next UpdateData(true) would set
        // the flags again.
        UpdateData(false);
    }
    CPlanShapePage::OnClickedShapeKind();
}

void CPocketPage::OnClickedCornerOption()
{
    UpdateData(true);
    OnSelchangeShapeSpec();
}

void CPocketPage::OnClickedChamferEdge()
{
    // The read comes first to take the new state of the chamfer box; the cleared corner flags are
    // then written back, or the next read would restore them.
    UpdateData(true);
    m_nCornerSquaring = 0;
    m_nCornersOnly = 0;
    UpdateData(false);
    OnSelchangeShapeSpec();
}

int CPocketPage::GetShapeType(int nShapeSpec)
{
    // A rectangle is 2 however it is dimensioned, so nShapeSpec matters for round shapes alone.
    if (!IsRound())
        return 2;
    return nShapeSpec == ShapeSpec::Circle ? 4 : 5;
}

CVector CPocketPage::GetSize(int nShapeSpec, int nSizeSpec)
{
    return IsRound() ? Shape().Radii(nShapeSpec, nSizeSpec) : CVector();
}
