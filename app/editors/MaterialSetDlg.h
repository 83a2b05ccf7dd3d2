#pragma once

#include "app/forms/FormDialog.h"
#include "libraries/LibraryManager.h"
#include "libraries/MaterialLib.h"

class CBmpListCtrl;

// Materials (dialog 1008): the materials of the current machine's library, shipped ones read-only.
// The user copies a material into a user material, renames it, gives it other hardness and
// meltability classes (their cutting parameters with them) or deletes it. Everything happens on a
// working copy; OK hands it to the library manager, which writes the library and then moves the
// saved cutting conditions of renamed materials. Cancel leaves everything as it was.
class CMaterialSetDlg : public CFormDialog
{
public:
    static constexpr int IDD = 1008;
    static constexpr int IDC_NAME = 2900;
    static constexpr int IDC_MATERIAL_LIST = 2950;
    static constexpr int IDC_HARDNESS = 2951;
    static constexpr int IDC_MELTABILITY = 2952;
    static constexpr int IDC_COPY = 2953;
    static constexpr int IDC_DELETE = 2954;

    explicit CMaterialSetDlg(QWidget* parent = nullptr);

    const CMaterialLib& WorkLib() const { return m_WorkLib; }
    const CUserModParamArray& Renames() const { return m_arrRename; }

protected:
    QList<SRequiredControl> RequiredControls() const override;
    bool OnInitDialog() override;

private:
    void LoadWorkingCopy();
    void FillMaterialList(const QString& select);
    void ShowSelectedMaterial();
    void ApplyMaterialKeys();

    void OnSelchangeMaterialList();
    void OnCopyMaterial();
    void OnDeleteMaterial();
    bool OnKillfocusMaterialName();
    void OnSelchangeClass(int comboId, int currentKey);
    void OnBnClickedOk();

    // Says why the typed name is refused (message messageId), then puts the old name back into the
    // name edit with the focus on it; false, for the focus check.
    bool RefuseName(int messageId, const QString& oldName);
    QString SelectedName() const;

    CBmpListCtrl* m_pList = nullptr;
    CMaterialLib m_WorkLib;
    tagMATERIALPARAM m_CurMaterial;
    CUserModParamArray m_arrRename;
};
