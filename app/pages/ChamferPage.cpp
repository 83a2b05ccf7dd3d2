#include "app/pages/ChamferPage.h"

#include "operations/chamfer/ChamferFactory.h"

#include <QComboBox>

namespace {

using Kind = CPageExchange::Kind;
using Getter = CShapePage::Getter;

enum Value { StartX, StartY, EndX, EndY, ChamferWidth, ToolUpHeight };

constexpr CShapePage::NumericField kFields[] = {
    {2700, StartX, Kind::Length}, {2701, StartY, Kind::Length},
    {2702, EndX, Kind::Length},   {2703, EndY, Kind::Length},
    {2704, ChamferWidth, Kind::LengthNoMinus}, {2705, ToolUpHeight, Kind::Length},
};
constexpr int kUnitLabels[] = {2100, 2101, 2102, 2103};
constexpr CShapePage::PickButton kPicks[] = {{2753, 2700, 2701}, {2757, 2702, 2703}};
// The chamfer width is the operation's width too.
constexpr CShapePage::GetterField kGetters[] = {{Getter::StartPoint, 2700, 2701}, {Getter::EndPoint, 2702, 2703},
                                                {Getter::Width, 2704},           {Getter::ChamferWidth, 2704},
                                                {Getter::ToolUpHeight, 2705}};

constexpr int IDS_SIDE_LEFT = 1324;
constexpr int IDS_SIDE_RIGHT = 1325;
constexpr int kLeftPreview = 1726;
constexpr int kRightPreview = 1727;

} // namespace

CChamferPage::CChamferPage(QWidget* parent) : CShapePage(IDD, {kFields, kUnitLabels, kPicks, kGetters}, parent)
{
}

CMillingFactory* CChamferPage::Factory() const
{
    return CChamferFactory::GetInstance();
}

QList<SRequiredControl> CChamferPage::PageControls() const
{
    return ControlsOf<QComboBox>({IDC_SIDE});
}

bool CChamferPage::OnInitDialog()
{
    CShapePage::OnInitDialog();
    FillCombo(IDC_SIDE, {IDS_SIDE_LEFT, IDS_SIDE_RIGHT});
    OnSelChange(IDC_SIDE, [this] { OnSelchangeChamferSide(); });
    return true;
}

int CChamferPage::UpdateControls()
{
    return m_nChamferSide == 1 ? kLeftPreview : kRightPreview;
}

void CChamferPage::OnSelchangeChamferSide()
{
    // The side lives in the member only; the combo box is not exchanged.
    m_nChamferSide = ComboSelection(IDC_SIDE) == IDS_SIDE_LEFT ? 1 : 2;
    SetPreviewImage(UpdateControls());
    InvalidateOwner();
}
