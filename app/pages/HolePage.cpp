/*
 * Answers for a round hole or a slot from the form's fields and three option members. A click
 * handler reads the form with UpdateData(true), settles options that cannot go together, lets
 * UpdateControls enable the fitting groups and pick the preview, then passes the picture and a
 * redraw to the owner. Whatever the form still holds for the other kind is masked in the getters,
 * which test IsSlot() first.
 */
#include "app/pages/HolePage.h"

#include "app/pages/ShapeSpec.h"
#include "operations/hole/HoleFactory.h"

#include <QLabel>
#include <QRadioButton>

namespace {

using Kind = CPageExchange::Kind;
using Getter = CShapePage::Getter;

enum Value { CentreX, CentreY, Size, SlotWidth, Angle, Depth, ToolUpHeight, ChamferWidth };

constexpr CShapePage::NumericField kFields[] = {
    {2500, CentreX, Kind::Length},         {2501, CentreY, Kind::Length},
    {2502, Size, Kind::LengthNoMinus},     {2503, SlotWidth, Kind::LengthNoMinus},
    {2504, Angle, Kind::Angle},            {2505, Depth, Kind::Length},
    {2506, ToolUpHeight, Kind::Length},    {2507, ChamferWidth, Kind::LengthNoMinus},
};
constexpr int kUnitLabels[] = {2100, 2101, 2102, 2103, 2104, 2105};
constexpr CShapePage::PickButton kPicks[] = {{2555, 2500, 2501}};
// The centre answers as the start point: 2500 and 2501 are its x and y edits.
constexpr CShapePage::GetterField kGetters[] = {{Getter::StartPoint, 2500, 2501}, {Getter::Depth, 2505},
                                                {Getter::ToolUpHeight, 2506}, {Getter::ChamferWidth, 2507}};

constexpr int kSize[] = {2556, 2502, 2101};
constexpr int kWidth[] = {2557, 2503, 2102};
constexpr int kAngle[] = {2558, 2504, 2559};
constexpr int kChamferWidth[] = {2564, 2507, 2105};
constexpr int kDepth[] = {2560, 2505, 2103};
constexpr int kOptionChecks[] = {CHolePage::IDC_DRILL, CHolePage::IDC_CHAMFER_EDGE};
// The groups that UpdateControls switches off before each choice. kSize is absent because it
// depends on the drill option alone.
constexpr std::span<const int> kShapeGroups[] = {kWidth, kAngle, kChamferWidth, kDepth, kOptionChecks};

// The drill beside its check box, from the program's own pictures.
constexpr unsigned int kDrillPicture = 171;

} // namespace

CHolePage::CHolePage(QWidget* parent) : CShapePage(IDD, {kFields, kUnitLabels, kPicks, kGetters}, parent)
{
}

CMillingFactory* CHolePage::Factory() const
{
    return CHoleFactory::GetInstance();
}

QList<SRequiredControl> CHolePage::PageControls() const
{
    // The size row goes in a call of its own because its first id, 2556, is the diameter/radius
    // combo box.
    constexpr std::span<const int> kSizeGroup[] = {kSize};
    return ControlsOf<QRadioButton>({IDC_ROUND_HOLE, IDC_SLOT}) + ControlsOf<QLabel>({IDC_DRILL_PICTURE}) +
           RowControls(kSizeGroup, {IDC_SIZE_SPEC}, {}) +
           RowControls(kShapeGroups, {}, QList<int>(std::begin(kOptionChecks), std::end(kOptionChecks)));
}

bool CHolePage::OnInitDialog()
{
    CShapePage::OnInitDialog();
    // Filling the combo and setting the controls come before the handlers are attached, so the
    // set-up does not run them.
    FillCombo(IDC_SIZE_SPEC, {SizeSpec::Diameter, SizeSpec::Radius});
    UpdateControls();
    ShowIllustration(IDC_DRILL_PICTURE, kDrillPicture);
    OnCommand(IDC_ROUND_HOLE, [this] { OnClickedHoleKind(); });
    OnCommand(IDC_SLOT, [this] { OnClickedHoleKind(); });
    OnSelChange(IDC_SIZE_SPEC, [this] { OnSelchangeSizeSpec(); });
    OnCommand(IDC_CHAMFER_EDGE, [this] { OnClickedChamferEdge(); });
    OnCommand(IDC_DRILL, [this] { OnClickedDrill(); });
    return true;
}

void CHolePage::ExchangeOptions(CDataExchange& dx)
{
    dx.Radio(IDC_ROUND_HOLE, m_nHoleKind);
    dx.Check(IDC_CHAMFER_EDGE, m_nChamferEdge);
    dx.Check(IDC_DRILL, m_nDrill);
}

// Works from the members, not the form, so a handler must call UpdateData(true) first. A round
// hole with neither option, for example, keeps slot width and angle disabled, enables both check
// boxes and returns 1734.
int CHolePage::UpdateControls()
{
    for (const std::span<const int> group : kShapeGroups)
        EnableControls(group, false);
    const bool chamfer = m_nChamferEdge != 0;
    const bool drill = m_nDrill != 0;
    // A drilled hole takes the tool's diameter.
    EnableControls(kSize, !drill);
    int preview = 0;
    if (IsSlot()) {
        EnableControls(kWidth, true);
        EnableControls(kAngle, true);
        EnableControl(IDC_CHAMFER_EDGE, true);
        preview = chamfer ? 1737 : 1736;
    } else {
        // Each option locks the other's check box, so a drilled hole must be unticked before its
        // rim can be chamfered.
        EnableControl(IDC_DRILL, !chamfer);
        EnableControl(IDC_CHAMFER_EDGE, !drill);
        preview = chamfer ? 1735 : drill ? 1738 : 1734;
    }
    // Just one of the two is enabled: a chamfer is given by its width, the other cuts by their
    // depth.
    EnableControls(kChamferWidth, chamfer);
    EnableControls(kDepth, !chamfer);
    return preview;
}

void CHolePage::OnClickedHoleKind()
{
    UpdateData(true);
    // GetShapeType ignores its argument and answers from m_nHoleKind, which the read above has
    // just updated.
    if (GetShapeType(0) == 6) {
        // A slot is never drilled.
        m_nDrill = 0;
        UpdateControls();
        UpdateData(false);
    }
    // Runs for both kinds once the drill flag is settled; a slot with the chamfer ticked gives
    // 1737.
    SetPreviewImage(UpdateControls());
    InvalidateOwner();
}

void CHolePage::OnClickedChamferEdge()
{
    UpdateData(true);
    // Written back at once, so the drill box shows unticked and UpdateControls sees the cleared
    // flag.
    m_nDrill = 0;
    UpdateData(false);
    SetPreviewImage(UpdateControls());
    InvalidateOwner();
}

void CHolePage::OnClickedDrill()
{
    UpdateData(true);
    SetPreviewImage(UpdateControls());
    InvalidateOwner();
}

void CHolePage::GetShapeSpec(int& nShapeSpec, int& nSizeSpec)
{
    nShapeSpec = 0;
    nSizeSpec = ComboSelection(IDC_SIZE_SPEC);
}

int CHolePage::GetShapeType(int)
{
    return IsSlot() ? 6 : 4;
}

CVector CHolePage::GetSize(int, int nSizeSpec)
{
    // A size of 10 given as a diameter makes r 5: a round hole returns (5, 5) and a slot (0, 5).
    const double r = nSizeSpec == SizeSpec::Diameter ? HalfValue(Value(Size)) : Value(Size);
    return IsSlot() ? CVector(0.0, r) : CVector(r, r);
}

double CHolePage::GetWidth()
{
    // A width entered for a slot stays held while its field is disabled, so a round hole has to
    // answer 0 explicitly.
    return IsSlot() ? Value(SlotWidth) : 0.0;
}

double CHolePage::GetAngle()
{
    if (!IsSlot())
        return 0.0;
    const double angle = Value(Angle);
    // One turn is added to a negative angle: -30 becomes 330.
    return angle < 0.0 ? angle + 360.0 : angle;
}

