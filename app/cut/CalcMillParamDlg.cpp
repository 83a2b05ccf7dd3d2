/*
 * Fills the cut dialog, checks what the user typed and leaves the conditions, stocker place and
 * output file in its members. InitControls chooses a tool and a material first; RefreshConditions
 * then shows saved or calculated conditions for that pair, and runs again when either list
 * changes. ShowConditions keeps the values it writes in m_Shown, so fields the user leaves alone
 * are checked and read back at full precision. OK checks the fields, the tool and the depth before
 * it asks for a file, then reads the fields, stores the choices in the preferences and ends the
 * dialog.
 */
#include "app/cut/CalcMillParamDlg.h"

#include "app/cut/CutConditionFields.h"
#include "app/cut/FileChooser.h"
#include "app/cut/SpeedUnit.h"
#include "app/forms/PrinterFields.h"
#include "app/forms/StaticImage.h"
#include "common/MessageIds.h"
#include "common/MessageService.h"
#include "common/Messages.h"
#include "common/ResourceModule.h"
#include "common/Units.h"
#include "libraries/ConditionKeys.h"
#include "libraries/LibraryManager.h"
#include "libraries/MachineLib.h"
#include "libraries/MaterialLib.h"
#include "libraries/MillParamLib.h"
#include "libraries/PreferenceInfo.h"
#include "libraries/PrinterList.h"
#include "libraries/ToolLib.h"
#include "operations/AbstractCalcurationMillParam.h"
#include "operations/MillingFactory.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

namespace {

using namespace CutConditionFields;

constexpr int kDrumoMachineID = 101;

// The row pictures beside the condition fields, from the program's own bitmaps.
constexpr std::array<std::pair<int, unsigned>, 6> kRowPictures{{
    {3212, 1261}, {3213, 1262}, {3314, 1263}, {3315, 1264}, {3316, 1265}, {3317, 1743},
}};

// The buttons on which Enter and Esc keep their meaning.
constexpr std::array kButtons{CFormDialog::IDOK, CFormDialog::IDCANCEL, CCalcMillParamDlg::IDC_DEFAULT,
                              CCalcMillParamDlg::IDC_SAVE, CCalcMillParamDlg::IDC_LOAD};

const QString kDefaultOutputFile = QStringLiteral("Output.prn");
const QString kOutputSuffix = QStringLiteral("prn");

} // namespace

CCalcMillParamDlg::CCalcMillParamDlg(const QString& printerName, CMillingFactory* pFactory, QWidget* parent)
    : CFormDialog(IDD, parent), m_strDevice(printerName), m_pFactory(pFactory)
{
}

CCalcMillParamDlg::~CCalcMillParamDlg() = default;

QList<SRequiredControl> CCalcMillParamDlg::RequiredControls() const
{
    // The ids come from the same tables that later fill and hook the controls, so a field or
    // picture row added there becomes required here too.
    QList<int> edits;
    for (const Field& field : All())
        edits << field.id;
    QList<int> labels{IDC_FEED_UNIT, IDC_DRIVER, IDC_STATUS, IDC_PORT, IDC_STOCKER_LABEL};
    for (const auto& [id, bitmap] : kRowPictures)
        labels << id;
    return ControlsOf<QAbstractButton>(QList<int>(kButtons.begin(), kButtons.end())) +
           ControlsOf<QComboBox>({IDC_TOOL, IDC_MATERIAL, IDC_STOCKER}) + ControlsOf<QCheckBox>({IDC_TO_FILE}) +
           ControlsOf<QLineEdit>(edits) + ControlsOf<QLabel>(labels);
}

QLineEdit* CCalcMillParamDlg::Edit(int id) const
{
    return GetDlgItemAs<QLineEdit>(id);
}

bool CCalcMillParamDlg::OnInitDialog()
{
    // Both fields are only hidden: ShowConditions still fills them and ReadFields still reads
    // them, while CheckAllFields passes over them.
    for (const int id : {IDC_FINISH_ALLOWANCE, IDC_FINISH_DWELL})
        GetDlgItem(id)->hide();
    // On false the dialog has already been ended as cancelled, so the rest of the setup is left
    // out.
    if (!InitControls())
        return true;
    for (const auto& [id, bitmap] : kRowPictures)
        SetStaticBitmap(GetDlgItemAs<QLabel>(id), bitmap);
    const CToolLib* tool = CLibraryManager::GetInstance()->GetCurrentTool();
    // The switcher is given the tool's radius, 3.0 for a diameter of 6, or 0 without a tool. It
    // may turn fields on or off through EnableControl, so EnableSpindleEdits has to follow it.
    m_pFactory->SwitchControls(this, false, tool ? tool->m_Spec.Diameter / 2 : 0.0);
    for (const Field& field : All()) {
        Edit(field.id)->setAttribute(Qt::WA_InputMethodEnabled, false);
        OnKillFocus(field.id, [this, id = field.id] { return OnKillfocusField(id); });
    }
    EnableSpindleEdits();

    // The handlers are hooked after InitControls has filled the lists, so that filling them cannot
    // trigger a recalculation or change the current tool.
    OnSelChange(IDC_TOOL, [this] { OnSelchangeTool(); });
    OnSelChange(IDC_MATERIAL, [this] { OnSelchangeMaterial(); });
    OnCommand(IDC_DEFAULT, [this] { OnDefaultConditions(); });
    OnCommand(IDC_SAVE, [this] { OnSaveConditions(); });
    OnCommand(IDC_LOAD, [this] { OnLoadConditions(); });
    OnCommand(IDOK, [this] { OnBnClickedOk(); });
    return true;
}

void CCalcMillParamDlg::EndForMissingFile()
{
    ShowErrorMessage(MessageId::RequiredFileMissing);
    OnCancel();
}

bool CCalcMillParamDlg::InitControls()
{
    CLibraryManager* libraries = CLibraryManager::GetInstance();
    // Saved conditions, tools and materials as other copies of the program saved them since.
    libraries->RefreshSaved();
    CPreferenceInfo* prefs = CPreferenceInfo::GetInstance();
    const CMachineLib* machine = libraries->GetCurrentMachine();
    CMaterialLib* materials = libraries->GetCurrentMaterialLib();
    // The calculator created here is dropped at once; the call only proves that the shape has one.
    // CalculateConditions creates its own each time.
    if (!machine || !materials || !m_pFactory || !m_pFactory->CreateCalcMillParam()) {
        EndForMissingFile();
        return false;
    }

    // Materials: the shipped ones, then the user's, each in the library's order.
    auto* materialList = GetDlgItemAs<QComboBox>(IDC_MATERIAL);
    materialList->clear();
    // The library's own selection comes first, and the remembered preference is used only when
    // that is empty.
    QString material = materials->GetSelectedMaterial();
    if (material.isEmpty()) {
        material = prefs->GetSelectMaterial();
        if (!material.isEmpty())
            materials->SetSelectedMaterial(material);
    }
    const CMaterialMap materialMap = materials->GetMaterialMap();
    // The last material used is kept by the name it had then, maybe in another interface language.
    const QString shown = MaterialShownAs(materialMap, material);
    if (!shown.isEmpty() && shown != material) {
        material = shown;
        materials->SetSelectedMaterial(material);
    }
    // The map is walked twice: the first pass takes the entries whose ID differs from
    // USER_MATERIAL_ID, the second those that have it.
    for (const bool user : {false, true}) {
        for (const auto& [name, param] : materialMap) {
            if ((param.MaterialID == USER_MATERIAL_ID) == user)
                materialList->addItem(name, param.MaterialID);
        }
    }
    // A name that is not in the list gives -1, which becomes 0, the first material.
    materialList->setCurrentIndex(std::max(0, materialList->findText(material, Qt::MatchExactly | Qt::MatchCaseSensitive)));

    // The remembered tool is restored only when the library has no current tool. An ID of 0 means
    // the name is unknown, and then nothing is set.
    if (libraries->GetCurrentToolName().isEmpty() && !prefs->GetSelectTool().isEmpty()) {
        const int toolID = libraries->FindToolIDByName(prefs->GetSelectTool());
        if (toolID != 0)
            libraries->SetCurrentTool(toolID, prefs->GetSelectTool());
    }

    // Tools: those shown, that the machine holds and the shape admits.
    const double shank = machine->m_Spec.ShankDiameter;
    // Three parallel lists with one entry per tool, the type and diameter as text, such as "6.00".
    // SelectTools receives them by pointer to narrow them to the shape; only names is read
    // afterwards.
    QStringList names;
    QStringList types;
    QStringList diameters;
    for (const CToolLib* tool : libraries->ToolLibs()) {
        if (!tool || tool->m_Spec.ToolShow == 0)
            continue;
        // The shank limit applies to this one machine; on others each shown tool goes on to the
        // shape's own selection.
        if (machine->m_Spec.MachineID == kDrumoMachineID && !IsToolUsable(shank, tool))
            continue;
        names << tool->m_Spec.ToolName;
        types << QString::asprintf("%d", tool->m_Spec.ToolType);
        diameters << QString::asprintf("%.2f", tool->m_Spec.Diameter);
    }
    m_pFactory->SelectTools(&names, &types, &diameters, shank);
    if (names.isEmpty()) {
        ShowErrorMessage(MessageId::NoToolForOperation);
        OnCancel();
        return false;
    }
    auto* toolList = GetDlgItemAs<QComboBox>(IDC_TOOL);
    toolList->clear();
    const CToolLib* current = libraries->GetCurrentTool();
    int selected = 0;
    // Names are turned back into IDs through the first tool of that name, so entries with equal
    // names carry the same ID. A name without a tool gets ID 0.
    for (const QString& name : std::as_const(names)) {
        const CToolLib* first =
            libraries->ToolLibs().FindFirst([&name](const CToolLib& tool) { return tool.m_Spec.ToolName == name; });
        const int toolID = first ? first->m_Spec.ToolID : 0;
        if (current && selected == 0 && toolID == current->m_Spec.ToolID && name == current->m_Spec.ToolName)
            selected = toolList->count();
        toolList->addItem(name, toolID);
    }
    toolList->setCurrentIndex(selected);
    // Index 0 means either that the current tool is not in the list or that it is the first entry.
    // Setting the first entry is right for both: it replaces a tool that does not fit, or sets the
    // same one again.
    if (selected == 0)
        libraries->SetCurrentTool(toolList->itemData(0).toInt(), toolList->itemText(0));

    m_bUseSavedSetting = prefs->UseSavedSetting;
    // This must come after both lists are filled and positioned, because the lookup and the
    // calculation take the tool and material names from the combos.
    RefreshConditions();
    ShowPrinterInfo(m_strDevice);
    SetDlgItemText(IDC_FEED_UNIT, CSpeedUnit().GetUnitText());

    // Stocker: a saved number the machine does not have takes the first place, so a job always
    // fetches a tool.
    const int places = machine->m_Spec.NStocker;
    auto* stockers = GetDlgItemAs<QComboBox>(IDC_STOCKER);
    stockers->clear();
    stockers->setEnabled(places > 0);
    GetDlgItem(IDC_STOCKER_LABEL)->setEnabled(places > 0);
    if (places > 0) {
        // With 4 places a saved 3 is kept and selects index 2, while a saved 0 or 6 becomes 1.
        // Without places the number stays 0 and the list is empty and disabled.
        m_nStockerNo = prefs->StockerNo >= 1 && prefs->StockerNo <= places ? prefs->StockerNo : 1;
        for (int n = 1; n <= places; ++n)
            stockers->addItem(QString::asprintf("%d", n));
        stockers->setCurrentIndex(m_nStockerNo - 1);
    }
    return true;
}

void CCalcMillParamDlg::RefreshConditions()
{
    tagMILLPARAM p;
    // A result of 2 means saved conditions exist but the preference is not to use them: calculated
    // ones are shown, and Load stays enabled so the user can still fetch the saved ones.
    const int found = FindSavedConditions(m_bUseSavedSetting != 0, &p);
    if (found == 1)
        ShowConditions(p);
    else
        CalculateConditions(&p);
    GetDlgItem(IDC_LOAD)->setEnabled(found == 1 || found == 2);
}

void CCalcMillParamDlg::ShowConditions(const tagMILLPARAM& p)
{
    const CSpeedUnit unit;
    // m_Shown must always match what the fields were filled with, since IsUntouched fields are
    // read from it and not from their rounded text.
    m_Shown = p;
    for (const Field& field : All())
        SetDlgItemText(field.id, Format(field, p, unit));
    EnableSpindleEdits();
}

bool CCalcMillParamDlg::CalculateConditions(tagMILLPARAM* out)
{
    *out = tagMILLPARAM{};
    const std::unique_ptr<CAbstractCalcurationMillParam> calculator =
        m_pFactory ? m_pFactory->CreateCalcMillParam() : nullptr;
    // Without a calculator the fields and m_Shown keep their former values, although *out is
    // already cleared.
    if (!calculator) {
        ShowErrorMessage(MessageId::RequiredFileMissing);
        return false;
    }
    // The name comes from the combo, because the library's selected material does not follow the
    // list until OK.
    calculator->SetMaterialName(GetDlgItemText(IDC_MATERIAL));
    const bool calculated = calculator->Calculate(*out);
    // Nothing half-calculated is shown.
    if (!calculated)
        *out = tagMILLPARAM{};
    ShowConditions(*out);
    if (!calculated)
        ShowErrorMessage(MessageId::CalculationFailed);
    return calculated;
}

int CCalcMillParamDlg::FindSavedConditions(bool bCopy, tagMILLPARAM* out)
{
    const CLibraryManager* libraries = CLibraryManager::GetInstance();
    const CMillParamLib* saved = libraries->GetCurrentMillParamLib();
    if (!saved)
        return 0;
    const CMaterialLib* materials = libraries->GetCurrentMaterialLib();
    const CParamMap& map = saved->m_Spec.ParamMap;
    // Conditions saved while the interface showed the material under another language's name count.
    const QStringList keys = SavedConditionKeys(map, GetDlgItemText(IDC_TOOL),
                                                materials ? materials->m_Spec.MaterialMap : CMaterialMap(),
                                                GetDlgItemText(IDC_MATERIAL));
    // Several keys may match the pair; the first one in the returned order supplies the
    // conditions.
    if (keys.isEmpty())
        return 0;
    if (!bCopy)
        return 2;
    *out = map.at(keys.first());
    return 1;
}

bool CCalcMillParamDlg::ShowPrinterInfo(const QString& printer)
{
    PrinterInfo info;
    if (!ShowPrinterFields(*this, printer, {IDC_STATUS, IDC_DRIVER, IDC_PORT, 0}, &info))
        return false;
    // This makes OutputGoesToFile true even when the check box is off, so OK asks for a file name.
    if (!printer.isEmpty() && IsFilePort(info.portName))
        m_bPortIsFile = true;
    return true;
}

void CCalcMillParamDlg::EnableControl(int nID, bool bEnable)
{
    if (QWidget* control = GetDlgItem(nID)) {
        // The set records the shape's decision apart from the widget's state. EnableSpindleEdits
        // needs it, or a machine with variable speed would turn a field back on that the shape
        // does not use.
        control->setEnabled(bEnable);
        if (bEnable)
            m_switchedOff.remove(nID);
        else
            m_switchedOff.insert(nID);
    }
}

void CCalcMillParamDlg::EnableSpindleEdits()
{
    const CMachineLib* machine = CLibraryManager::GetInstance()->GetCurrentMachine();
    // Equal limits mean a fixed speed, so there is nothing to enter; a missing machine disables
    // the fields as well.
    const bool variable = machine && machine->m_Spec.MaximumSpindle != machine->m_Spec.MinimumSpindle;
    for (const int id : {IDC_ROUGH_SPINDLE, IDC_FINISH_SPINDLE}) {
        if (QWidget* edit = GetDlgItem(id))
            edit->setEnabled(variable && !m_switchedOff.contains(id));
    }
}

bool CCalcMillParamDlg::IsToolUsable(double shankDiameter, const CToolLib* tool)
{
    if (!tool)
        return false;
    // With a shank of 6 an ordinary tool of diameter 6 is accepted and one of 8 is not.
    return tool->IsUserTool() || tool->m_Spec.ToolType == TOOL_TYPE_CHAMFER || !IsGreater(tool->m_Spec.Diameter, shankDiameter);
}

void CCalcMillParamDlg::OnSelchangeTool()
{
    const auto* toolList = GetDlgItemAs<QComboBox>(IDC_TOOL);
    CLibraryManager* libraries = CLibraryManager::GetInstance();
    // The library's current tool must change before anything else here, since the range checks,
    // the switcher's radius and OK all read it from there.
    libraries->SetCurrentTool(toolList->currentData().toInt(), toolList->currentText());
    RefreshConditions();
    const CToolLib* tool = libraries->GetCurrentTool();
    m_pFactory->SwitchControls(this, false, tool ? tool->m_Spec.Diameter / 2 : 0.0);
    // Comes last because the switcher can enable a spindle field without regard to the machine's
    // speed range.
    EnableSpindleEdits();
}

void CCalcMillParamDlg::OnSelchangeMaterial()
{
    auto* materialList = GetDlgItemAs<QComboBox>(IDC_MATERIAL);
    if (const CMaterialLib* materials = CLibraryManager::GetInstance()->GetCurrentMaterialLib()) {
        // The entry's material ID is renewed from the library's map; the library's selected
        // material is left as it is until OK.
        const CMaterialMap map = materials->GetMaterialMap();
        const auto it = map.find(materialList->currentText());
        if (it != map.end())
            materialList->setItemData(materialList->currentIndex(), it->second.MaterialID);
    }
    RefreshConditions();
    EnableSpindleEdits();
}

void CCalcMillParamDlg::OnDefaultConditions()
{
    tagMILLPARAM p;
    // The result in p is not needed: CalculateConditions itself shows the values and reports a
    // failure.
    CalculateConditions(&p);
}

void CCalcMillParamDlg::OnLoadConditions()
{
    tagMILLPARAM p;
    // Asks for a copy whatever the saved-settings preference says, because the user requested the
    // saved values explicitly.
    if (FindSavedConditions(true, &p) == 1)
        ShowConditions(p);
}

bool CCalcMillParamDlg::OnKillfocusField(int editId)
{
    // Leaving a field for Cancel is leaving the dialog: its value no longer matters.
    if (QApplication::focusWidget() == GetDlgItem(IDCANCEL))
        return true;
    return CheckFieldRange(editId);
}

bool CCalcMillParamDlg::CheckFieldRange(int editId)
{
    const Field* field = Find(editId);
    if (!field)
        return true;
    CLibraryManager* libraries = CLibraryManager::GetInstance();
    double lower = 0.0;
    double upper = 0.0;
    // The bounds are worked out in the current speed unit, the same one in which FieldNumber
    // delivers the value.
    if (!Bounds(field->quantity, libraries->GetCurrentMachine(), libraries->GetCurrentTool(), CSpeedUnit(), &lower,
                &upper)) {
        ShowErrorMessage(MessageId::RequiredFileMissing);
        return false;
    }
    // CheckEditRange takes the maximum first, the reverse of the order in which Bounds fills its
    // results; swapped arguments would compile and refuse good values.
    return CheckEditRange(editId, upper, lower);
}

bool CCalcMillParamDlg::CheckEditRange(int editId, double max, double min)
{
    QLineEdit* edit = Edit(editId);
    if (!edit || edit->isReadOnly())
        return true;
    const Field* field = Find(editId);
    // An edit that is not a condition field has no quantity of its own and is compared and
    // formatted as a dwell.
    const Quantity quantity = field ? field->quantity : Quantity::Dwell;
    double value = 0.0;
    // An unreadable or refused field is said once, until the user changes its text.
    if (!FieldNumber(editId, &value))
        return SayUnreadable(editId, MessageId::EnterNumber);
    if (InRange(quantity, value, min, max))
        return true;
    const int message = MessageId::EnterNumberInRange;
    const QString text = CResourceModule::LoadString(message)
                             .replace(QStringLiteral("%1"), FormatBound(quantity, min, false))
                             .replace(QStringLiteral("%2"), FormatBound(quantity, max, true));
    // A value the dialog wrote shows the digits its decimals round away, so the field never
    // shows a number inside the range it is refused against.
    if (field && IsUntouched(*field))
        SetDlgItemText(editId, FormatInFull(*field, m_Shown, CSpeedUnit()));
    SayRefused(editId, message, text);
    return false;
}

QString CCalcMillParamDlg::HeldText(int id) const
{
    const Field* field = Find(id);
    // The text is built from m_Shown and not read from the edit, so it is what the dialog wrote,
    // whatever the user has typed since.
    return field ? Format(*field, m_Shown, CSpeedUnit()) : QString();
}

bool CCalcMillParamDlg::CheckAllFields()
{
    for (const Field& field : All()) {
        const QLineEdit* edit = Edit(field.id);
        // isHidden is true only for a field hidden explicitly. Testing isVisible instead would
        // also skip fields whose window is not on screen.
        if (edit->isEnabled() && !edit->isHidden() && !CheckFieldRange(field.id))
            return false;
    }
    return true;
}

bool CCalcMillParamDlg::IsUntouched(const Field& field) const
{
    const QLineEdit* edit = Edit(field.id);
    return edit && !edit->isModified();
}

bool CCalcMillParamDlg::FieldNumber(int editId, double* value) const
{
    const Field* field = Find(editId);
    // If the dialog holds 0.3333 and shows 0.33, an untouched field is checked as 0.3333; once
    // edited, the typed text counts.
    if (field && IsUntouched(*field)) {
        *value = Value(*field, m_Shown, CSpeedUnit());
        return true;
    }
    return ParseDouble(GetDlgItemText(editId), *value);
}

void CCalcMillParamDlg::ReadFields(tagMILLPARAM& p) const
{
    const CSpeedUnit unit;
    for (const Field& field : All()) {
        // A field the user has not edited since the dialog wrote it keeps the exact value.
        if (IsUntouched(field)) {
            // The value is copied without going through text or the speed unit, so opening the
            // dialog and pressing OK does not add rounding. Hidden or disabled fields, which the
            // user cannot edit, keep their values this way.
            Keep(field, m_Shown, p);
            continue;
        }
        double value = 0.0;
        // Checked fields are numbers.
        ParseDouble(GetDlgItemText(field.id), value);
        Store(field, value, p, unit);
    }
}

void CCalcMillParamDlg::ReadConditions()
{
    // The dwell is cleared only in the conditions for the job; OnSaveConditions uses ReadFields
    // directly and saves the finishing dwell as held.
    ReadFields(m_MillParam);
    m_MillParam.Finish.DwellTime = 0.0;
}

void CCalcMillParamDlg::OnSaveConditions()
{
    if (!CheckAllFields())
        return;
    tagMILLPARAM p;
    ReadFields(p);
    // A failed save has shown why; nothing was saved.
    if (!CLibraryManager::GetInstance()->SaveMillParam(GetDlgItemText(IDC_TOOL), GetDlgItemText(IDC_MATERIAL), p))
        return;
    MessageService().ShowMessage(IDS_SAVED, CResourceModule::LoadString(IDS_SAVED), MessageBoxType::IconInformation);
    // Saved conditions now exist for this pair, so Load can be used without a new lookup.
    GetDlgItem(IDC_LOAD)->setEnabled(true);
}

bool CCalcMillParamDlg::SelectOutputFile(bool bToFile)
{
    // Empty, not missing: a job to the machine is titled with the empty text.
    m_strOutputFile = QStringLiteral("");
    if (!bToFile)
        return true;
    SaveFileRequest request;
    request.title = CResourceModule::LoadString(IDS_SAVE_AS);
    if (request.title.isEmpty())
        request.title = QStringLiteral("Save As");
    request.defaultName = kDefaultOutputFile;
    request.defaultSuffix = kOutputSuffix;
    // The filter is one string of label and pattern parts separated by bars; the literal at the
    // end supplies the pattern for the all-files label and the closing double bar.
    request.nameFilters = FileFilterList(CResourceModule::LoadString(IDS_PRINTER_FILES) +
                                         CResourceModule::LoadString(IDS_ALL_FILES) + QStringLiteral("|*.*||"));
    QString path;
    // On cancel m_strOutputFile stays empty, as set above, and does not keep a name from an
    // earlier call.
    if (!FileChooser().ChooseSaveFile(this, request, &path))
        return false;
    m_strOutputFile = path;
    return true;
}

void CCalcMillParamDlg::OnBnClickedOk()
{
    if (!CheckAllFields())
        return;
    CLibraryManager* libraries = CLibraryManager::GetInstance();
    const CToolLib* tool = libraries->GetCurrentTool();
    const CMachineLib* machine = libraries->GetCurrentMachine();
    if (!tool || !machine) {
        EndForMissingFile();
        return;
    }
    QString message;
    const int refusal = m_pFactory->CheckTool(tool->m_Spec.ToolType, tool->m_Spec.Diameter, tool->m_Spec.EffectLength,
                                              message);
    // A refused tool leaves the dialog open, so the user can choose another one.
    if (refusal != MessageId::None) {
        MessageService().ShowMessage(refusal, message, MessageBoxType::Ok);
        return;
    }
    // Brings the check box into m_bOutputToFile through DoDataExchange. The exchange is repeated
    // after the depth question, so OutputGoesToFile decides by the latest state of the box.
    UpdateData(true);
    // The depth question comes whatever the target: a job written to a file runs on the machine later.
    if (tool->m_Spec.ToolType == TOOL_TYPE_CHAMFER && !m_pFactory->ConfirmDepth(tool->m_Spec.RadiusAngle))
        return;
    UpdateData(true);
    const bool chosen = SelectOutputFile(OutputGoesToFile());
    ReadConditions();

    // The choices are remembered also when the file dialog was cancelled.
    const QString material = GetDlgItemText(IDC_MATERIAL);
    if (CMaterialLib* materials = libraries->GetCurrentMaterialLib())
        materials->SetSelectedMaterial(material);
    const QString toolName = GetDlgItemText(IDC_TOOL);
    CPreferenceInfo* prefs = CPreferenceInfo::GetInstance();
    if (machine->m_Spec.NStocker > 0) {
        // The list counts from 0 and places from 1, so index 2 is stored as place 3. Without a
        // stocker the saved number is left alone.
        m_nStockerNo = GetDlgItemAs<QComboBox>(IDC_STOCKER)->currentIndex() + 1;
        prefs->StockerNo = m_nStockerNo;
    }
    prefs->SetSelectMaterial(material);
    prefs->SetSelectTool(toolName);
    // Cancelling the file dialog closes this dialog too, as cancelled, so the caller gets no IDOK
    // and does not start a job.
    EndDialog(chosen ? IDOK : IDCANCEL);
}

void CCalcMillParamDlg::DoDataExchange(CDataExchange& dx)
{
    dx.Check(IDC_TO_FILE, m_bOutputToFile);
}

bool CCalcMillParamDlg::PreTranslateMessage(QWidget*, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Qt reports the main Enter key as Key_Return and the one on the number pad as Key_Enter, so
    // both are tested.
    if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Escape)
        return false;
    const QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return false;
    // Enter in a field neither cuts nor closes; Esc closes only from a button.
    for (const int id : kButtons) {
        // False lets the key go on to the focused button. Returning true at the end swallows it
        // for other focused controls, the combo boxes and the check box included.
        if (focus == GetDlgItem(id))
            return false;
    }
    return true;
}
