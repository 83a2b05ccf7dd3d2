/*
 * Describes a straight groove by the tool's side and the treatment of its edges. A change of the
 * offset combo or the chamfer box reads the form, then UpdateControls looks the choice up in
 * kOffsetRows, switches between the depth and chamfer groups and returns the preview for the
 * owner. It also stores the side that GetOffset returns later, so it must run after every change
 * of the combo, not just for display.
 */
#include "app/pages/LinePage.h"

#include "operations/line/LineFactory.h"

#include <QCheckBox>
#include <QComboBox>

namespace {

using Kind = CPageExchange::Kind;
using Getter = CShapePage::Getter;

enum Value { StartX, StartY, EndX, EndY, StartExtension, EndExtension, Depth, ToolUpHeight, ChamferWidth,
             GrooveWidth };

constexpr CShapePage::NumericField kFields[] = {
    {2400, StartX, Kind::Length},         {2401, StartY, Kind::Length},
    {2402, EndX, Kind::Length},           {2403, EndY, Kind::Length},
    {2404, StartExtension, Kind::Length}, {2405, EndExtension, Kind::Length},
    {2406, Depth, Kind::Length},          {2407, ToolUpHeight, Kind::Length},
    {2408, ChamferWidth, Kind::LengthNoMinus}, {2409, GrooveWidth, Kind::LengthNoMinus},
};
constexpr int kUnitLabels[] = {2100, 2101, 2102, 2103, 2104, 2105, 2106, 2107};
constexpr CShapePage::PickButton kPicks[] = {{2453, 2400, 2401}, {2457, 2402, 2403}};
// Edit 2409 serves two getters, Width and GrooveWidth.
constexpr CShapePage::GetterField kGetters[] = {
    {Getter::StartPoint, 2400, 2401}, {Getter::EndPoint, 2402, 2403}, {Getter::StartExtension, 2404},
    {Getter::EndExtension, 2405},     {Getter::Depth, 2406},           {Getter::ToolUpHeight, 2407},
    {Getter::ChamferWidth, 2408},     {Getter::Width, 2409},           {Getter::GrooveWidth, 2409}};

// Chamfer width (2408) and groove width (2409) form one group, since both are enabled only for
// chamfering.
constexpr int kChamfer[] = {2466, 2408, 2106, 2467, 2409, 2107};
constexpr int kDepth[] = {2464, 2406, 2104};

constexpr int IDS_OFFSET_LEFT = 1321;
constexpr int IDS_OFFSET_RIGHT = 1322;
constexpr int IDS_OFFSET_NONE = 1323;

// Each offset choice: the tool's side and the preview pictures without and with the chamfer.
struct OffsetRow
{
    // The string id of the combo entry, compared with what ComboSelection returns.
    int choice;
    double sign;
    int groovePreview, chamferPreview;
};
constexpr OffsetRow kOffsetRows[] = {
    {IDS_OFFSET_LEFT, -1.0, 1730, 1731},
    {IDS_OFFSET_RIGHT, +1.0, 1728, 1729},
    {IDS_OFFSET_NONE, 0.0, 1732, 1733},
};
// The preview when the selection matches no row; m_dOffsetSign then keeps its previous value.
constexpr int kOtherPreview = 1730;

} // namespace

CLinePage::CLinePage(QWidget* parent) : CShapePage(IDD, {kFields, kUnitLabels, kPicks, kGetters}, parent)
{
}

CMillingFactory* CLinePage::Factory() const
{
    return CLineFactory::GetInstance();
}

QList<SRequiredControl> CLinePage::PageControls() const
{
    constexpr std::span<const int> kRows[] = {kChamfer, kDepth};
    return ControlsOf<QComboBox>({IDC_OFFSET}) + ControlsOf<QCheckBox>({IDC_GROOVE_CHAMFER}) + RowControls(kRows, {}, {});
}

bool CLinePage::OnInitDialog()
{
    CShapePage::OnInitDialog();
    // Centred on the line until the user chooses a side.
    FillCombo(IDC_OFFSET, {IDS_OFFSET_LEFT, IDS_OFFSET_RIGHT, IDS_OFFSET_NONE}, 2);
    // Needs the filled combo, because it reads the selection: the entry at index 2 sets the sign
    // to 0.0.
    UpdateControls();
    OnSelChange(IDC_OFFSET, [this] { OnChangeLineOption(); });
    OnCommand(IDC_GROOVE_CHAMFER, [this] { OnChangeLineOption(); });
    return true;
}

void CLinePage::ExchangeOptions(CDataExchange& dx)
{
    // The offset is not exchanged here; UpdateControls takes it straight from the combo.
    dx.Check(IDC_GROOVE_CHAMFER, m_nGrooveChamfer);
}

int CLinePage::UpdateControls()
{
    EnableControls(kChamfer, false);
    EnableControls(kDepth, false);
    const int choice = ComboSelection(IDC_OFFSET);
    const bool chamfer = m_nGrooveChamfer != 0;
    int preview = kOtherPreview;
    // Offset right with the chamfer ticked, for example, stores +1.0 and gives 1729.
    for (const OffsetRow& row : kOffsetRows) {
        if (row.choice == choice) {
            m_dOffsetSign = row.sign;
            preview = chamfer ? row.chamferPreview : row.groovePreview;
        }
    }
    EnableControls(kChamfer, chamfer);
    EnableControls(kDepth, !chamfer);
    return preview;
}

void CLinePage::OnChangeLineOption()
{
    // Must come first, since UpdateControls takes the chamfer option from the member, not from the
    // check box.
    UpdateData(true);
    SetPreviewImage(UpdateControls());
    InvalidateOwner();
}
