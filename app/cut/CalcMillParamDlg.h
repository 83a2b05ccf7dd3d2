#pragma once

#include "app/cut/CutConditionFields.h"
#include "app/forms/FormDialog.h"
#include "libraries/MillParam.h"
#include "operations/ControlHost.h"

#include <QSet>
#include <QString>

class CMillingFactory;
class CToolLib;
class QLineEdit;

// The cut dialog (dialog 1010), the step between the main window's Cut and the job: the tools and
// materials that fit the current shape and machine, the roughing and finishing cutting conditions
// (calculated from the profiles, or the user's saved ones) to edit, recalculate, save and reload,
// the machine's printer with its state, the tool stocker and the choice of a file as the target.
// Cut checks the fields and the tool, asks what must be asked (depth, file name) and hands the
// conditions back; the main window reads the public members after IDOK.
//
// Conditions are shown in millimetres whatever the length unit; only the feeds follow the
// speed-unit setting. The operation's switcher reaches the fields through IControlHost.
class CCalcMillParamDlg : public CFormDialog, public IControlHost
{
public:
    static constexpr int IDD = 1010;

    static constexpr int IDC_TOOL = 3251;
    static constexpr int IDC_MATERIAL = 3253;
    static constexpr int IDC_ROUGH_FEED = 3200;
    static constexpr int IDC_FINISH_FEED = 3201;
    static constexpr int IDC_ROUGH_SPINDLE = 3202;
    static constexpr int IDC_FINISH_SPINDLE = 3203;
    static constexpr int IDC_ROUGH_ZPITCH = 3204;
    static constexpr int IDC_FINISH_ZPITCH = 3205;
    static constexpr int IDC_ROUGH_XYPITCH = 3206;
    static constexpr int IDC_FINISH_XYPITCH = 3207;
    static constexpr int IDC_ROUGH_ALLOWANCE = 3208;
    static constexpr int IDC_FINISH_ALLOWANCE = 3209; // hidden
    static constexpr int IDC_ROUGH_DWELL = 3210;
    static constexpr int IDC_FINISH_DWELL = 3211;     // hidden
    static constexpr int IDC_FEED_UNIT = 3240;
    static constexpr int IDC_DEFAULT = 3300;
    static constexpr int IDC_SAVE = 3301;
    static constexpr int IDC_LOAD = 3302;
    static constexpr int IDC_DRIVER = 3264;
    static constexpr int IDC_STATUS = 3265;
    static constexpr int IDC_PORT = 3266;
    static constexpr int IDC_STOCKER_LABEL = 3340;
    static constexpr int IDC_STOCKER = 3258;
    static constexpr int IDC_TO_FILE = 3267;

    // Strings of the job file's save dialog.
    static constexpr int IDS_PRINTER_FILES = 1601;
    static constexpr int IDS_ALL_FILES = 61442;
    static constexpr int IDS_SAVE_AS = 61512;
    static constexpr int IDS_SAVED = 1600;

    // printerName: the machine's printer (the SelectDevice setting); pFactory: the active shape's.
    CCalcMillParamDlg(const QString& printerName, CMillingFactory* pFactory, QWidget* parent = nullptr);
    ~CCalcMillParamDlg() override;

    // The switchers' access to the condition fields.
    void EnableControl(int nID, bool bEnable) override;

    // Fills the lists, the conditions, the printer and the stocker. False, the dialog ended as
    // cancelled after its message, when the machine, its materials or the shape's calculator is
    // missing (1305) or no tool fits (4040).
    bool InitControls();
    // Writes the twelve fields from p, hidden ones included.
    void ShowConditions(const tagMILLPARAM& p);
    // Calculates the conditions of the selected material into *out (cleared first) and shows them;
    // a failed calculation shows 4029 and its zeros.
    bool CalculateConditions(tagMILLPARAM* out);
    // Saved conditions of the selected tool and material: 0 none, 1 found and copied to *out (with
    // bCopy), 2 found and not copied.
    int FindSavedConditions(bool bCopy, tagMILLPARAM* out);
    // Shows the printer's driver, state and port; false, the fields unchanged, when it cannot be
    // read. An empty name empties them.
    bool ShowPrinterInfo(const QString& printer);
    // The spindle fields take input exactly when the machine's spindle speed can change (and the
    // shape uses the field).
    void EnableSpindleEdits();
    // Whether the Drumo machine can hold tool: user tools and chamfer tools always, others when
    // they are no wider than the shank.
    static bool IsToolUsable(double shankDiameter, const CToolLib* tool);

    // Range checks: the field's value against the bounds of its quantity, at the time of the check.
    // A text that is no number is 61713, a value outside is 4030 with the bounds; either puts the
    // focus back into the field with its text selected. A read-only field passes.
    bool CheckEditRange(int editId, double max, double min);
    bool CheckFieldRange(int editId);
    // Every field that takes input (enabled and shown), in id order, up to the first that fails.
    bool CheckAllFields();

    // The job file's save dialog when bToFile; false when the user cancels it.
    bool SelectOutputFile(bool bToFile);
    // The fields into m_MillParam; the finishing dwell is 0.
    void ReadConditions();
    QString GetOutputFile() const { return m_strOutputFile; }

    // The target is a file: chosen in the dialog, or the printer writes to a file.
    bool OutputGoesToFile() const { return m_bOutputToFile != 0 || m_bPortIsFile; }

    QString m_strDevice;
    QString m_strOutputFile;
    int m_bOutputToFile = 0;
    bool m_bPortIsFile = false;
    tagMILLPARAM m_MillParam;
    CMillingFactory* m_pFactory;
    int m_nStockerNo = 0; // 1..NStocker; 0 = none
    int m_bUseSavedSetting = 0;

protected:
    QList<SRequiredControl> RequiredControls() const override;
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange& dx) override;
    bool PreTranslateMessage(QWidget* target, QEvent* event) override;
    QString HeldText(int id) const override;

private:
    void OnSelchangeTool();
    void OnSelchangeMaterial();
    void OnDefaultConditions();
    void OnSaveConditions();
    void OnLoadConditions();
    void OnBnClickedOk();
    // The focus-loss check of a field; skipped when the focus went to Cancel.
    bool OnKillfocusField(int editId);

    // Shows the saved or the calculated conditions of the selected tool and material and enables
    // Load when saved ones exist.
    void RefreshConditions();
    // The fields, as shown, into p (finishing dwell included).
    void ReadFields(tagMILLPARAM& p) const;
    // Whether the user has not edited the field since ShowConditions wrote it.
    bool IsUntouched(const CutConditionFields::Field& field) const;
    // The number of edit editId: the exact value shown, or the text as typed; false when the
    // typed text is no number.
    bool FieldNumber(int editId, double* value) const;
    // Ends the dialog as cancelled after message 1305.
    void EndForMissingFile();
    QLineEdit* Edit(int id) const;

    // The condition fields that the shape's switcher turned off.
    QSet<int> m_switchedOff;
    // The conditions the fields were last filled with.
    tagMILLPARAM m_Shown;
};
