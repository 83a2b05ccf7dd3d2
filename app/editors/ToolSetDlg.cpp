#include "app/editors/ToolSetDlg.h"

#include "app/editors/BmpListCtrl.h"
#include "app/editors/CopyName.h"
#include "app/forms/StaticImage.h"
#include "common/LengthUnit.h"
#include "common/MessageIds.h"
#include "common/MessageService.h"
#include "common/Messages.h"
#include "common/ResourceModule.h"
#include "common/Units.h"
#include "libraries/MachineLib.h"
#include "libraries/ProfileName.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

namespace {

constexpr int IDS_INCH = 1328;
constexpr int IDS_TOOL_TYPE_STRAIGHT = 1400; // 1400-1402: straight, chamfer, drill

// The pictures of the tool types, from the program's own resources.
constexpr int BMP_STRAIGHT_TOOL = 166;
constexpr int BMP_CHAMFER_TOOL = 1266;
constexpr int BMP_DRILL = 1267;

// Machines whose drills may be at most m_dMaxDrillDiameter wide.
constexpr int kDrillLimitedMachines[] = {11, 12, 21, 101};

// The length fields that share one way of being read and checked.
struct LengthField
{
    int id;
    double tagTOOLSPEC::*field;
};
constexpr LengthField kLengthFields[] = {
    {CToolSetDlg::IDC_DIAMETER, &tagTOOLSPEC::Diameter},
    {CToolSetDlg::IDC_BLADE_LENGTH, &tagTOOLSPEC::BladeLength},
    {CToolSetDlg::IDC_EFFECTIVE_LENGTH, &tagTOOLSPEC::EffectLength},
    {CToolSetDlg::IDC_TIP_WIDTH, &tagTOOLSPEC::RadiusWidth},
};

struct FieldFailure
{
    int id;
    QString rangeText;
};

// The leading integer of text, as a C program reads one: blanks, a sign, digits; 0 without digits.
int LeadingInteger(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = std::min<long long>(value * 10 + (text[i].unicode() - u'0'), std::numeric_limits<int>::max());
    return static_cast<int>(negative ? -value : value);
}

// A tip angle keeps one decimal, or three characters without a point in the first places.
QString CutTipAngle(const QString& text)
{
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    return text.left(point == 1 || point == 2 ? point + 2 : 3);
}

QString FlutesText(int flutes)
{
    return QString::number(flutes);
}

QString TipAngleText(double angle)
{
    return FormatFixed(angle, 1);
}

bool IsDrillLimitedMachine()
{
    const CMachineLib* machine = CLibraryManager::GetInstance()->GetCurrentMachine();
    if (!machine)
        return false;
    for (const int id : kDrillLimitedMachines) {
        if (machine->m_Spec.MachineID == id)
            return true;
    }
    return false;
}

// A file path in the folder of path, named after the user tool toolName.
QString ToolPathInFolderOf(const QString& path, const QString& toolName)
{
    if (path.isEmpty())
        return path;
    return QFileInfo(path).path() + QLatin1Char('/') + UserToolFileName(toolName);
}

// A tool of tools, other than the one named except, that a tool named name would share its file
// with: in a "User" that does not tell upper from lower case, names that differ in case alone.
const CToolLib* ToolSharingFile(const CToolLibArray& tools, const QString& name, const QString& except)
{
    return tools.FindFirst([&](const CToolLib& tool) {
        return tool.GetToolName() != except &&
               CLibraryManager::GetInstance()->ToolNamesShareAFile(name, tool.GetToolName());
    });
}

} // namespace

CToolSetDlg::CToolSetDlg(bool inch, QWidget* parent) : CFormDialog(IDD, parent), m_bInch(inch)
{
    RegisterBmpListCtrl();
}

CToolSetDlg::~CToolSetDlg()
{
    m_arrTools.DeleteAll();
}

QList<SRequiredControl> CToolSetDlg::RequiredControls() const
{
    return ControlsOf<QAbstractButton>({IDOK, IDCANCEL, IDC_COPY, IDC_DELETE}) +
           ControlsOf<QLineEdit>({IDC_NAME, IDC_DIAMETER, IDC_BLADE_LENGTH, IDC_EFFECTIVE_LENGTH, IDC_FLUTES,
                                  IDC_TIP_WIDTH, IDC_TIP_ANGLE}) +
           ControlsOf<CBmpListCtrl>({IDC_TOOL_LIST}) + ControlsOf<QComboBox>({IDC_TYPE}) +
           ControlsOf<QLabel>({IDC_PICTURE, IDC_UNIT_FIRST, IDC_UNIT_FIRST + 1, IDC_UNIT_FIRST + 2, IDC_UNIT_FIRST + 3,
                               IDC_TIP_WIDTH_LABEL, IDC_TIP_ANGLE_LABEL, IDC_DEGREE});
}

double CToolSetDlg::RoundDrillSpeed(double speed)
{
    return std::isfinite(speed) ? RoundToTens(speed) : 0.0;
}

QString CToolSetDlg::FormatLength(double mm) const
{
    return CLengthUnit(m_bInch).FormatLength(mm);
}

bool CToolSetDlg::OnInitDialog()
{
    m_pList = GetDlgItemAs<CBmpListCtrl>(IDC_TOOL_LIST);
    if (!m_pList) {
        ShowErrorMessage(MessageId::RequiredFileMissing);
        EndDialog(IDCANCEL);
        return false;
    }
    auto* type = GetDlgItemAs<QComboBox>(IDC_TYPE);
    for (int i = 0; i < 3; ++i)
        type->addItem(CResourceModule::LoadString(IDS_TOOL_TYPE_STRAIGHT + i), TOOL_TYPE_STRAIGHT + i);
    const QString unit = m_bInch ? CResourceModule::LoadString(IDS_INCH) : QStringLiteral("mm");
    for (int i = 0; i < 4; ++i)
        SetDlgItemText(IDC_UNIT_FIRST + i, unit);
    SetStaticBitmap(GetDlgItemAs<QLabel>(IDC_PICTURE), BMP_STRAIGHT_TOOL);

    LoadToolArray();
    FillToolList(0);
    LoadSelectedTool();
    ShowToolSpec();

    connect(m_pList, &CBmpListCtrl::SelChange, this, [this] { OnSelchangeToolList(); });
    OnCommand(IDC_COPY, [this] { OnCopyTool(); });
    OnCommand(IDC_DELETE, [this] { OnDeleteTool(); });
    OnCommand(IDOK, [this] { OnBnClickedOk(); });
    OnSelChange(IDC_TYPE, [this] { OnSelchangeToolType(); });
    // The fields in the order of the form.
    OnKillFocus(IDC_NAME, [this] { return OnKillfocusToolName(); });
    OnKillFocus(IDC_DIAMETER, [this] { return OnKillfocusDiameter(); });
    const auto lengthField = [this](int id) {
        for (const LengthField& length : kLengthFields) {
            if (length.id == id)
                OnKillFocus(id, [this, length] { return OnKillfocusLength(length.id, length.field); });
        }
    };
    lengthField(IDC_BLADE_LENGTH);
    lengthField(IDC_EFFECTIVE_LENGTH);
    OnKillFocus(IDC_FLUTES, [this] { return OnKillfocusFlutes(); });
    lengthField(IDC_TIP_WIDTH);
    OnKillFocus(IDC_TIP_ANGLE, [this] { return OnKillfocusTipAngle(); });
    return true;
}

void CToolSetDlg::LoadToolArray()
{
    CLibraryManager* libraries = CLibraryManager::GetInstance();
    // What other copies of the program saved since is shown, and is what the OK's changes go onto.
    libraries->RefreshSaved();
    for (const CToolLib* tool : libraries->ToolLibs()) {
        if (!tool)
            continue;
        auto copy = std::make_unique<CToolLib>();
        copy->CopySpec(*tool);
        if (m_arrTools.IsEmpty())
            libraries->SetCurrentTool(tool->m_Spec.ToolID, QString());
        if (!m_arrTools.Add(copy.get()))
            break;
        copy.release();
    }

    // The drill speed grows in a line through the smallest and the largest shipped drill.
    double smallest = 990.0;
    double smallestSpeed = 990.0;
    double largest = 0.0;
    double largestSpeed = 0.0;
    for (const CToolLib* tool : m_arrTools) {
        const tagTOOLSPEC& spec = tool->m_Spec;
        if (spec.ToolType != TOOL_TYPE_DRILL || tool->IsUserTool())
            continue;
        if (spec.Diameter < smallest) {
            smallest = spec.Diameter;
            smallestSpeed = spec.DrillSpeed_Tobrin;
        }
        if (spec.Diameter > largest) {
            largest = spec.Diameter;
            largestSpeed = spec.DrillSpeed_Tobrin;
        }
    }
    // One drill size alone gives its speed to every drill.
    m_dDrillSpeedSlope = largest == smallest ? 0.0 : (largestSpeed - smallestSpeed) / (largest - smallest);
    m_dDrillSpeedOffset = smallestSpeed - smallest * m_dDrillSpeedSlope;
}

void CToolSetDlg::FillToolList(int select)
{
    m_pList->ResetContent();
    for (const CToolLib* tool : m_arrTools) {
        m_pList->AddItem(tool->GetToolName(), QColor(), tool->IsUserTool() ? BMP_USER_ROW : BMP_SHIPPED_ROW,
                         tool->m_Spec.ToolShow ? 2 : 1);
    }
    m_pList->SetCurSel(select >= 0 && select < m_pList->count() ? select : m_pList->count() > 0 ? 0 : -1);
}

CToolLib* CToolSetDlg::FindTool(const QString& name) const
{
    return m_arrTools.FindFirst([&name](const CToolLib& tool) { return tool.GetToolName() == name; });
}

void CToolSetDlg::LoadSelectedTool()
{
    if (const CToolLib* tool = FindTool(m_pList->GetItemText(m_pList->GetCurSel()))) {
        m_bOtherTool = m_bOtherTool || tool->GetToolName() != m_EditTool.GetToolName();
        m_EditTool.CopySpec(*tool);
    }
}

void CToolSetDlg::StoreEditedTool()
{
    const int row = m_pList->GetCurSel();
    if (CToolLib* tool = FindTool(m_pList->GetItemText(row)))
        tool->CopySpec(m_EditTool);
    FillToolList(row);
}

bool CToolSetDlg::IsEditable(int id) const
{
    const auto* edit = GetDlgItemAs<QLineEdit>(id);
    return edit && edit->isEnabled() && !edit->isReadOnly();
}

void CToolSetDlg::ShowToolSpec(int readField)
{
    const tagTOOLSPEC& spec = m_EditTool.m_Spec;
    static constexpr int kPictures[] = {BMP_STRAIGHT_TOOL, BMP_CHAMFER_TOOL, BMP_DRILL};
    const bool knownType = spec.ToolType >= TOOL_TYPE_STRAIGHT && spec.ToolType <= TOOL_TYPE_DRILL;
    GetDlgItemAs<QComboBox>(IDC_TYPE)->setCurrentIndex(knownType ? spec.ToolType - TOOL_TYPE_STRAIGHT : 0);
    if (knownType)
        SetStaticBitmap(GetDlgItemAs<QLabel>(IDC_PICTURE), kPictures[spec.ToolType - TOOL_TYPE_STRAIGHT]);

    const bool user = m_EditTool.IsUserTool();
    for (const int id : {IDC_NAME, IDC_DIAMETER, IDC_BLADE_LENGTH, IDC_EFFECTIVE_LENGTH, IDC_FLUTES})
        SetReadOnly(id, !user);
    GetDlgItem(IDC_TYPE)->setEnabled(user);
    GetDlgItem(IDC_DELETE)->setEnabled(user);
    // The tip of a chamfer tool only.
    const bool chamfer = spec.ToolType == TOOL_TYPE_CHAMFER;
    for (const int id : {IDC_TIP_WIDTH, IDC_TIP_ANGLE}) {
        GetDlgItem(id)->setEnabled(chamfer);
        SetReadOnly(id, !user);
    }
    for (const int id : {IDC_TIP_WIDTH_LABEL, IDC_TIP_ANGLE_LABEL, IDC_DEGREE, IDC_UNIT_FIRST + 3}) {
        if (QWidget* label = GetDlgItem(id))
            label->setEnabled(chamfer);
    }
    // Numbers take no input method; an edit turns it on again whenever it becomes editable.
    for (int id = IDC_DIAMETER; id <= IDC_TIP_ANGLE; ++id)
        GetDlgItem(id)->setAttribute(Qt::WA_InputMethodEnabled, false);

    // The same tool shown again (after a field was read, its type or its check changed, ...): what the
    // user typed into its other fields that take input stays, to be read in turn. Another tool
    // shows all of its own.
    const bool otherTool = std::exchange(m_bOtherTool, false);
    for (const int id : {IDC_NAME, IDC_DIAMETER, IDC_BLADE_LENGTH, IDC_EFFECTIVE_LENGTH, IDC_FLUTES, IDC_TIP_WIDTH,
                         IDC_TIP_ANGLE}) {
        if (otherTool || id == readField || !IsEdited(id) || !IsEditable(id))
            SetDlgItemText(id, HeldText(id));
    }
}

QString CToolSetDlg::HeldText(int id) const
{
    const tagTOOLSPEC& spec = m_EditTool.m_Spec;
    switch (id) {
    case IDC_NAME:
        return spec.ToolName;
    case IDC_FLUTES:
        return FlutesText(spec.Flute);
    case IDC_TIP_ANGLE:
        return TipAngleText(spec.RadiusAngle);
    default:
        for (const LengthField& length : kLengthFields) {
            if (length.id == id)
                return FormatLength(spec.*length.field);
        }
        return QString();
    }
}

bool CToolSetDlg::FocusEdit(int id)
{
    SelectField(GetDlgItemAs<QLineEdit>(id));
    return false;
}

bool CToolSetDlg::IsEdited(int id) const
{
    const auto* edit = GetDlgItemAs<QLineEdit>(id);
    return edit && edit->isModified();
}

bool CToolSetDlg::ReadEditValue(int id, double held, double* value)
{
    if (!IsEditable(id))
        return false;
    // Not touched since the dialog showed it: the value stays exactly as held, in any unit.
    if (!IsEdited(id)) {
        *value = held;
        return true;
    }
    auto* edit = GetDlgItemAs<QLineEdit>(id);
    const CLengthUnit unit(m_bInch);
    const QString text = edit->text();
    double typed = 0.0;
    if (!ParseDouble(text.left(unit.GetMaxInputLength(text)), typed)) {
        // The text stays as typed, and counts as typed; said once until it changes.
        return SayUnreadable(id, MessageId::EnterNumber);
    }
    // Shown again as held by the caller once it takes the value; a refused one stays as typed.
    *value = m_bInch ? typed * MM_PER_INCH : typed;
    return true;
}

bool CToolSetDlg::OnKillfocusDiameter()
{
    if (!IsEditable(IDC_DIAMETER))
        return true;
    tagTOOLSPEC& spec = m_EditTool.m_Spec;
    double value = 0.0;
    if (!ReadEditValue(IDC_DIAMETER, spec.Diameter, &value))
        return false;
    const bool drill = spec.ToolType == TOOL_TYPE_DRILL;
    if (drill && IsDrillLimitedMachine() && IsGreater(value, m_dMaxDrillDiameter)) {
        const CLengthUnit unit(m_bInch);
        const QString text =
            CResourceModule::LoadString(MessageId::BladeDiameterTooLarge)
                .replace(QStringLiteral("%s"), unit.FormatBoundLength(m_dMaxDrillDiameter, true) + unit.GetUnitText());
        // Said once, until the user changes the diameter.
        SayRefused(IDC_DIAMETER, MessageId::BladeDiameterTooLarge, text);
        return false;
    }
    if (value != spec.Diameter) {
        spec.Diameter = value;
        if (drill)
            spec.DrillSpeed_Tobrin = RoundDrillSpeed(DrillSpeed(value));
        StoreEditedTool();
    }
    ShowToolSpec(IDC_DIAMETER);
    return true;
}

bool CToolSetDlg::OnKillfocusLength(int id, double tagTOOLSPEC::*field)
{
    if (!IsEditable(id))
        return true;
    double value = 0.0;
    if (!ReadEditValue(id, m_EditTool.m_Spec.*field, &value))
        return false;
    if (value != m_EditTool.m_Spec.*field) {
        m_EditTool.m_Spec.*field = value;
        StoreEditedTool();
    }
    ShowToolSpec(id);
    return true;
}

bool CToolSetDlg::OnKillfocusFlutes()
{
    if (!IsEditable(IDC_FLUTES))
        return true;
    const QString text = GetDlgItemText(IDC_FLUTES);
    // Shown, not typed, keeps the held count; a typed count keeps the digits of a count in both units.
    const int flutes = IsEdited(IDC_FLUTES) ? LeadingInteger(text.left(CLengthUnit::GetMaxCountInputLength(text)))
                                            : m_EditTool.m_Spec.Flute;
    if (flutes != m_EditTool.m_Spec.Flute) {
        m_EditTool.m_Spec.Flute = flutes;
        StoreEditedTool();
    }
    ShowToolSpec(IDC_FLUTES);
    return true;
}

bool CToolSetDlg::OnKillfocusTipAngle()
{
    if (!IsEditable(IDC_TIP_ANGLE))
        return true;
    // No message: what reads as a number counts, anything else is 0.
    const QString text = GetDlgItemText(IDC_TIP_ANGLE);
    double angle = m_EditTool.m_Spec.RadiusAngle;
    if (IsEdited(IDC_TIP_ANGLE)) {
        angle = 0.0;
        ParseDouble(CutTipAngle(text), angle);
    }
    if (angle != m_EditTool.m_Spec.RadiusAngle) {
        m_EditTool.m_Spec.RadiusAngle = angle;
        StoreEditedTool();
    }
    ShowToolSpec(IDC_TIP_ANGLE);
    return true;
}

void CToolSetDlg::OnSelchangeToolType()
{
    const int type = GetDlgItemAs<QComboBox>(IDC_TYPE)->currentData().toInt();
    tagTOOLSPEC& spec = m_EditTool.m_Spec;
    if (type == spec.ToolType)
        return;
    spec.ToolType = type;
    if (type != TOOL_TYPE_CHAMFER) {
        spec.RadiusWidth = 0.0;
        spec.RadiusAngle = 0.0;
    }
    spec.DrillSpeed_Tobrin = type == TOOL_TYPE_DRILL ? RoundDrillSpeed(DrillSpeed(spec.Diameter)) : 0.0;
    StoreEditedTool();
    // What the user typed stays, and is judged by the new type's rules.
    ShowToolSpec();
    ReadEditedFieldsAgain();
}

void CToolSetDlg::OnSelchangeToolList()
{
    const int row = m_pList->GetCurSel();
    const QString name = m_pList->GetItemText(row);
    CToolLib* tool = nullptr;
    for (CToolLib* candidate : m_arrTools) {
        if (candidate->GetToolName() == name)
            tool = candidate;
    }
    if (!tool)
        return;
    bool show = m_pList->GetItemState(row) == 2;
    if (!show && tool->m_Spec.ToolShow && m_pList->m_bStateToggled) {
        // Each class keeps a tool to cut with: chamfer tools, drills, and all the others.
        const auto toolClass = [](const CToolLib& t) {
            return t.m_Spec.ToolType == TOOL_TYPE_CHAMFER || t.m_Spec.ToolType == TOOL_TYPE_DRILL ? t.m_Spec.ToolType : 0;
        };
        int shownInClass = 0;
        for (const CToolLib* other : m_arrTools) {
            if (other->m_Spec.ToolShow && toolClass(*other) == toolClass(*tool))
                ++shownInClass;
        }
        if (shownInClass == 1) {
            ShowErrorMessage(MessageId::LastToolOfType);
            show = true;
        }
    }
    tool->m_Spec.ToolShow = show ? 1 : 0;
    FillToolList(row);
    LoadSelectedTool();
    ShowToolSpec();
}

void CToolSetDlg::OnCopyTool()
{
    const QString name = MakeCopyName(m_EditTool.GetToolName(),
                                      [this](const QString& taken) {
                                          return FindTool(taken) || ToolSharingFile(m_arrTools, taken, QString());
                                      });
    if (name.isEmpty())
        return;
    auto copy = std::make_unique<CToolLib>();
    copy->CopySpec(m_EditTool);
    tagTOOLSPEC& spec = copy->m_Spec;
    spec.ToolName = name;
    // Its own file, never the file of the tool it was copied from.
    spec.FilePath = ToolPathInFolderOf(spec.FilePath, name);
    spec.ToolID = USER_TOOL_ID;
    if (spec.ToolType == TOOL_TYPE_DRILL)
        spec.DrillSpeed_Tobrin = DrillSpeed(spec.Diameter);
    if (!m_arrTools.Add(copy.get()))
        return;
    copy.release();
    FillToolList(m_arrTools.GetSize() - 1);
    LoadSelectedTool();
    ShowToolSpec();
    FocusEdit(IDC_NAME);
}

void CToolSetDlg::OnDeleteTool()
{
    for (int i = 0; i < m_arrTools.GetSize(); ++i) {
        CToolLib* tool = m_arrTools[i];
        if (tool->GetToolName() != m_EditTool.GetToolName())
            continue;
        // Only user tools go; the button is off for the others anyway.
        if (!tool->IsUserTool())
            return;
        m_arrTools.RemoveAt(i);
        delete tool;
        break;
    }
    FillToolList(0);
    LoadSelectedTool();
    ShowToolSpec();
}

bool CToolSetDlg::OnKillfocusToolName()
{
    const QString newName = GetDlgItemText(IDC_NAME);
    const QString oldName = m_EditTool.GetToolName();
    if (newName == oldName)
        return true;
    int refusal = CheckProfileName(newName);
    if (refusal == MessageId::None && FindTool(newName))
        refusal = MessageId::ToolNameRegistered;
    const CToolLib* sharing = refusal == MessageId::None ? ToolSharingFile(m_arrTools, newName, oldName) : nullptr;
    if (refusal != MessageId::None || sharing) {
        const int message = sharing ? MessageId::ToolNamesShareAFile : refusal;
        QString text = CResourceModule::LoadString(message);
        if (sharing)
            text = text.arg(newName, sharing->GetToolName());
        // The old name comes back once it is said; until then the user's text waits with it.
        if (SayRefused(IDC_NAME, message, text))
            SetDlgItemText(IDC_NAME, oldName);
        return false;
    }
    for (CToolLib* tool : m_arrTools) {
        if (tool->GetToolName() == oldName) {
            tool->m_Spec.ToolName = newName;
            tool->m_Spec.FilePath = ToolPathInFolderOf(tool->GetFilePath(), newName);
        }
    }
    m_EditTool.m_Spec.ToolName = newName;
    m_EditTool.m_Spec.FilePath = ToolPathInFolderOf(m_EditTool.GetFilePath(), newName);
    FillToolList(m_pList->GetCurSel());
    StoreEditedTool();
    ShowToolSpec(IDC_NAME);
    m_arrRename.append({oldName, newName, QString(), QString()});
    return true;
}

bool CToolSetDlg::ValidateEdits()
{
    const CLengthUnit unit(m_bInch);
    const QString lengthFrom = m_bInch ? QStringLiteral("0.0001 - ") : QStringLiteral("0.01 - ");
    // The first field of spec out of its range, with the range as the message shows it. Only what
    // the user can edit is examined: a chamfer tool's tip, for one, is not there for other types.
    // Above the lower bound (excluded) and up to the upper one, both within the tolerance: a length
    // typed in inches is a product that meets a bound only within it.
    const auto within = [](double value, double lower, double upper) {
        return IsGreater(value, lower) && !IsGreater(value, upper);
    };
    const auto firstFailure = [&](const tagTOOLSPEC& spec) -> std::optional<FieldFailure> {
        const double maxDiameter = spec.ToolType == TOOL_TYPE_DRILL ? m_dMaxDrillDiameter : m_dMaxValue;
        if (!within(spec.Diameter, m_dMinValue, maxDiameter))
            return FieldFailure{IDC_DIAMETER, lengthFrom + unit.FormatBoundLength(maxDiameter, true) + unit.GetUnitText()};
        for (const int id : {IDC_BLADE_LENGTH, IDC_EFFECTIVE_LENGTH}) {
            const double value = id == IDC_BLADE_LENGTH ? spec.BladeLength : spec.EffectLength;
            if (!within(value, m_dMinValue, m_dMaxValue))
                return FieldFailure{id, lengthFrom + unit.FormatBoundLength(m_dMaxValue, true) + unit.GetUnitText()};
        }
        if (!(spec.Flute > m_dMinValue && spec.Flute <= m_dMaxValue))
            return FieldFailure{IDC_FLUTES, QStringLiteral("1 - %1").arg(m_dMaxValue, 0, 'f', 0)};
        if (spec.ToolType == TOOL_TYPE_CHAMFER) {
            if (!within(spec.RadiusWidth, -0.001, m_dMaxValue))
                return FieldFailure{IDC_TIP_WIDTH, QStringLiteral("0.0 - ") + unit.FormatBoundLength(m_dMaxValue, true)};
            // The tip angle keeps one decimal.
            if (!within(spec.RadiusAngle, m_dMinValue, m_dMaxTipAngle))
                return FieldFailure{IDC_TIP_ANGLE, QStringLiteral("0.0 - ") + FormatBound(m_dMaxTipAngle, 1, true)};
        }
        return std::nullopt;
    };

    // Every user tool, since any of them may have been edited; shipped tools cannot be.
    for (int i = 0; i < m_arrTools.GetSize(); ++i) {
        const CToolLib* tool = m_arrTools[i];
        if (!tool->IsUserTool())
            continue;
        const std::optional<FieldFailure> failure = firstFailure(tool->m_Spec);
        if (!failure)
            continue;
        FillToolList(i);
        LoadSelectedTool();
        ShowToolSpec();
        // The refused value as held, with the digits its usual decimals round away, so the field
        // never shows a number inside the range it is refused against.
        if (failure->id == IDC_TIP_ANGLE) {
            SetDlgItemText(failure->id, FormatHeld(m_EditTool.m_Spec.RadiusAngle, 1));
        } else {
            for (const LengthField& length : kLengthFields) {
                if (length.id == failure->id)
                    SetDlgItemText(failure->id, unit.FormatHeldLength(m_EditTool.m_Spec.*length.field));
            }
        }
        const QString text = CResourceModule::LoadString(MessageId::EnterValueOf)
                                 .replace(QStringLiteral("%s"), failure->rangeText);
        MessageService().ShowMessage(MessageId::EnterValueOf, text, MessageBoxType::Ok);
        FocusEdit(failure->id);
        return false;
    }
    return true;
}

void CToolSetDlg::OnBnClickedOk()
{
    if (!ValidateEdits())
        return;
    // One save: the changed tool files and the saved cutting conditions of renamed tools together.
    // When it fails it said why, nothing was changed, and the dialog stays open with the user's
    // changes.
    if (!CLibraryManager::GetInstance()->SaveToolEdits(m_arrTools, m_arrRename))
        return;
    EndDialog(IDOK);
}
