/*
 * Keeps three things in step while materials are edited: the map inside m_WorkLib, the rows of the
 * list, and m_CurMaterial, a copy of the material on show. Each edit takes a copy of the map,
 * changes it, stores it with SetMaterialMap and then brings m_CurMaterial and the controls up to
 * date. The text of a row is the key into the map, so a name has to be unique. Renames are also
 * logged in m_arrRename, because OK hands that log over together with the map.
 */
#include "app/editors/MaterialSetDlg.h"

#include "app/editors/BmpListCtrl.h"
#include "app/editors/CopyName.h"
#include "common/MessageIds.h"
#include "common/Messages.h"
#include "common/ResourceModule.h"
#include "libraries/ProfileName.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int IDS_MELTS_VERY_EASILY = 1313; // meltability classes 1-4: 1313-1316
constexpr int IDS_VERY_SOFT = 1317;         // hardness classes 1-4: 1317-1320
// Row 0 of either list is class 1, so a class is its row plus one throughout.
constexpr int kClassCount = 4;

} // namespace

CMaterialSetDlg::CMaterialSetDlg(QWidget* parent) : CFormDialog(IDD, parent)
{
    RegisterBmpListCtrl();
}

QList<SRequiredControl> CMaterialSetDlg::RequiredControls() const
{
    return ControlsOf<QAbstractButton>({IDOK, IDCANCEL, IDC_COPY, IDC_DELETE}) + ControlsOf<QLineEdit>({IDC_NAME}) +
           ControlsOf<CBmpListCtrl>({IDC_MATERIAL_LIST}) + ControlsOf<QComboBox>({IDC_HARDNESS, IDC_MELTABILITY});
}

bool CMaterialSetDlg::OnInitDialog()
{
    m_pList = GetDlgItemAs<CBmpListCtrl>(IDC_MATERIAL_LIST);
    if (!m_pList) {
        ShowErrorMessage(MessageId::RequiredFileMissing);
        EndDialog(IDCANCEL);
        return false;
    }
    auto* hardness = GetDlgItemAs<QComboBox>(IDC_HARDNESS);
    auto* meltability = GetDlgItemAs<QComboBox>(IDC_MELTABILITY);
    for (int i = 0; i < kClassCount; ++i) {
        // The strings of a group are consecutive: i = 2 loads 1319 for hardness class 3 and 1315
        // for meltability class 3.
        hardness->addItem(CResourceModule::LoadString(IDS_VERY_SOFT + i));
        meltability->addItem(CResourceModule::LoadString(IDS_MELTS_VERY_EASILY + i));
    }
    LoadWorkingCopy();
    FillMaterialList(m_CurMaterial.MaterialName);
    ShowSelectedMaterial();

    // Connected after the first fill, so nothing set while the form is being filled can reach
    // these handlers.
    connect(m_pList, &CBmpListCtrl::SelChange, this, [this] { OnSelchangeMaterialList(); });
    OnCommand(IDC_COPY, [this] { OnCopyMaterial(); });
    OnCommand(IDC_DELETE, [this] { OnDeleteMaterial(); });
    OnCommand(IDOK, [this] { OnBnClickedOk(); });
    OnSelChange(IDC_HARDNESS, [this] { OnSelchangeClass(IDC_HARDNESS, m_CurMaterial.HardKey); });
    OnSelChange(IDC_MELTABILITY, [this] { OnSelchangeClass(IDC_MELTABILITY, m_CurMaterial.MeltKey); });
    OnKillFocus(IDC_NAME, [this] { return OnKillfocusMaterialName(); });
    return true;
}

void CMaterialSetDlg::LoadWorkingCopy()
{
    // What other copies of the program saved since is shown, and is what the OK's changes go onto.
    CLibraryManager::GetInstance()->RefreshSaved();
    if (const CMaterialLib* current = CLibraryManager::GetInstance()->GetCurrentMaterialLib())
        m_WorkLib.CopyFrom(*current);
    const CMaterialMap& map = m_WorkLib.m_Spec.MaterialMap;
    // The first name in the map need not be the first row, since the list puts user materials
    // after the shipped ones; FillMaterialList therefore finds the row by name.
    if (!map.empty())
        m_CurMaterial = map.begin()->second;
}

void CMaterialSetDlg::FillMaterialList(const QString& select)
{
    m_pList->ResetContent();
    const CMaterialMap& map = m_WorkLib.m_Spec.MaterialMap;
    // Shipped materials first, then the user's, each in name order.
    for (const bool user : {false, true}) {
        for (const auto& [name, material] : map) {
            if ((material.MaterialID == USER_MATERIAL_ID) == user)
                m_pList->AddItem(name, QColor(), user ? BMP_USER_ROW : BMP_SHIPPED_ROW, 0);
        }
    }
    // Row 0 stands when select is not in the list; an empty list gets no selection at all.
    int row = 0;
    for (int i = 0; i < m_pList->count(); ++i) {
        if (m_pList->GetItemText(i) == select)
            row = i;
    }
    m_pList->SetCurSel(m_pList->count() > 0 ? row : -1);
    const QString name = SelectedName();
    SetDlgItemText(IDC_NAME, name);
    // m_CurMaterial follows the row really selected, not select, so both agree even after the
    // fallback to row 0. If the name is not in the map it stays as it was.
    const auto found = map.find(name);
    if (found != map.end())
        m_CurMaterial = found->second;
}

QString CMaterialSetDlg::SelectedName() const
{
    return m_pList->GetItemText(m_pList->GetCurSel());
}

// Takes the name from the selected row but everything else from m_CurMaterial, so callers must
// have both on the same material first.
void CMaterialSetDlg::ShowSelectedMaterial()
{
    const bool user = m_CurMaterial.MaterialID == USER_MATERIAL_ID;
    SetDlgItemText(IDC_NAME, SelectedName());
    SetReadOnly(IDC_NAME, !user);
    for (const int id : {IDC_DELETE, IDC_HARDNESS, IDC_MELTABILITY})
        GetDlgItem(id)->setEnabled(user);
    // A class outside 1-4 shows no row.
    const auto showClass = [this](int id, int key) {
        // Class 1 selects row 0 and class 4 row 3, while 0 or 5 gives -1.
        GetDlgItemAs<QComboBox>(id)->setCurrentIndex(key >= 1 && key <= kClassCount ? key - 1 : -1);
    };
    showClass(IDC_HARDNESS, m_CurMaterial.HardKey);
    showClass(IDC_MELTABILITY, m_CurMaterial.MeltKey);
}

void CMaterialSetDlg::OnSelchangeMaterialList()
{
    const CMaterialMap& map = m_WorkLib.m_Spec.MaterialMap;
    const auto found = map.find(SelectedName());
    if (found == map.end())
        return;
    m_CurMaterial = found->second;
    ShowSelectedMaterial();
}

void CMaterialSetDlg::OnCopyMaterial()
{
    // Nothing to copy before any material was shown.
    if (m_CurMaterial.MaterialName.isEmpty())
        return;
    // Names are tested against the working map, so copies and renames not yet saved count as taken
    // too.
    CMaterialMap map = m_WorkLib.GetMaterialMap();
    const QString name =
        MakeCopyName(m_CurMaterial.MaterialName, [&map](const QString& taken) { return MaterialNameInUse(map, taken); });
    // MakeCopyName has already reported a refused name; nothing has been changed at this point.
    if (name.isEmpty())
        return;
    tagMATERIALPARAM copy = m_CurMaterial;
    copy.MaterialName = name;
    // The copy keeps the cutting parameters of its source, but this id is what makes it editable
    // and deletable, even when the source is a shipped material.
    copy.MaterialID = USER_MATERIAL_ID;
    copy.StringID = 0;
    map.emplace(name, copy);
    m_WorkLib.SetMaterialMap(map);
    m_CurMaterial = copy;
    m_pList->SetCurSel(m_pList->AddItem(name, QColor(), BMP_USER_ROW, 0));
    ShowSelectedMaterial();
}

void CMaterialSetDlg::OnDeleteMaterial()
{
    CMaterialMap map = m_WorkLib.GetMaterialMap();
    const auto found = map.find(SelectedName());
    // Only user materials go; the button is off for the others anyway.
    if (found == map.end() || found->second.MaterialID != USER_MATERIAL_ID)
        return;
    map.erase(found);
    m_WorkLib.SetMaterialMap(map);
    if (!map.empty())
        m_CurMaterial = map.begin()->second;
    FillMaterialList(m_CurMaterial.MaterialName);
    ShowSelectedMaterial();
}

bool CMaterialSetDlg::RefuseName(int messageId, const QString& oldName)
{
    // The old name comes back once the refusal is said; until then the user's text waits with it.
    if (SayRefused(IDC_NAME, messageId, CResourceModule::LoadString(messageId))) {
        auto* edit = GetDlgItemAs<QLineEdit>(IDC_NAME);
        edit->setText(oldName);
        SelectField(edit);
    }
    return false;
}

// Returns true to let the focus go and false when the typed name is refused. An unchanged name
// passes before any check, so merely leaving the field never brings up a message.
bool CMaterialSetDlg::OnKillfocusMaterialName()
{
    const QString newName = GetDlgItemText(IDC_NAME);
    const QString oldName = m_CurMaterial.MaterialName;
    if (newName == oldName)
        return true;
    if (const int refusal = CheckProfileName(newName))
        return RefuseName(refusal, oldName);
    CMaterialMap map = m_WorkLib.GetMaterialMap();
    const auto found = map.find(oldName);
    if (found == map.end() || found->second.MaterialID != USER_MATERIAL_ID)
        return true;
    // Shipped materials are refused in every language, or one would give way at the next start in
    // that language.
    if (MaterialNameInUse(map, newName))
        return RefuseName(MessageId::MaterialNameRegistered, oldName);
    // Copied out before the erase, which invalidates found. The name is the map's key, so a rename
    // has to be an erase and a new insert.
    tagMATERIALPARAM renamed = found->second;
    renamed.MaterialName = newName;
    map.erase(found);
    map.emplace(newName, renamed);
    m_WorkLib.SetMaterialMap(map);
    SetDlgItemText(IDC_NAME, newName);
    // The new name may belong in another row, so the list is rebuilt; this also reloads
    // m_CurMaterial, and the next loss of focus then finds the name unchanged.
    FillMaterialList(newName);
    // The first two places are for tool names and stay empty here. Renaming A to B and then B to C
    // leaves two entries, in that order.
    m_arrRename.append({QString(), QString(), oldName, newName});
    return true;
}

void CMaterialSetDlg::OnSelchangeClass(int comboId, int currentKey)
{
    // Choosing the class already held changes nothing: row 2 with class 3, for example, returns
    // here.
    if (GetDlgItemAs<QComboBox>(comboId)->currentIndex() + 1 == currentKey)
        return;
    const CMaterialMap& map = m_WorkLib.m_Spec.MaterialMap;
    const QString name = SelectedName();
    if (map.contains(name)) {
        ApplyMaterialKeys();
        // map refers to the library's own map, so this reads what ApplyMaterialKeys has just
        // stored, or the old material if it stored nothing.
        m_CurMaterial = map.at(name);
    }
    // A class without cutting parameters is not taken: the lists show the material's own again.
    ShowSelectedMaterial();
}

void CMaterialSetDlg::ApplyMaterialKeys()
{
    const int melt = GetDlgItemAs<QComboBox>(IDC_MELTABILITY)->currentIndex() + 1;
    const int hard = GetDlgItemAs<QComboBox>(IDC_HARDNESS)->currentIndex() + 1;
    const CMillingParamMap classes = m_WorkLib.GetMillingParamMap();
    // The key is the meltability digit followed by the hardness digit: rows 1 and 2 are classes 2
    // and 3 and look up "23", not "32". A list without a selection contributes 0.
    const auto param = classes.find(QString::number(melt) + QString::number(hard));
    if (param == classes.end())
        return;
    CMaterialMap map = m_WorkLib.GetMaterialMap();
    const QString name = GetDlgItemText(IDC_NAME);
    const auto found = map.find(name);
    if (found == map.end())
        return;
    // Replaces the whole record, so the name and the user id must be put back afterwards;
    // otherwise the material would carry those of the class entry.
    found->second = param->second;
    found->second.MaterialName = name;
    found->second.MaterialID = USER_MATERIAL_ID;
    m_WorkLib.SetMaterialMap(map);
}

void CMaterialSetDlg::OnBnClickedOk()
{
    // One save: the libraries and the saved cutting conditions of renamed materials together. When
    // it fails it said why, nothing was changed, and the dialog stays open with the user's changes.
    if (!CLibraryManager::GetInstance()->SaveMaterialEdits(m_WorkLib.GetMaterialMap(), m_arrRename))
        return;
    // The working library and the rename log are left as they are, so WorkLib and Renames can
    // still be read after closing.
    EndDialog(IDOK);
}
