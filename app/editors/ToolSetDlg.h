#pragma once

#include "app/forms/FormDialog.h"
#include "libraries/LibraryManager.h"
#include "libraries/ToolLib.h"
#include "libraries/ToolLibArray.h"

class CBmpListCtrl;

// Tools (dialog 1009): every tool, each with a check that offers it in the cut dialog or not.
// Shipped tools are read-only; the user copies any tool into a user tool and gives it another name,
// type and dimensions, or deletes it. Lengths are shown and typed in the unit given. Everything
// happens on working copies; OK checks every user tool, hands the tools to the library manager,
// which writes the changed ones, and then moves the saved cutting conditions of renamed tools.
// Cancel leaves everything as it was.
class CToolSetDlg : public CFormDialog
{
public:
    static constexpr int IDD = 1009;
    static constexpr int IDC_DIAMETER = 2800;
    static constexpr int IDC_BLADE_LENGTH = 2801;
    static constexpr int IDC_EFFECTIVE_LENGTH = 2802;
    static constexpr int IDC_FLUTES = 2803;
    static constexpr int IDC_TIP_WIDTH = 2804;
    static constexpr int IDC_TIP_ANGLE = 2805;
    static constexpr int IDC_TOOL_LIST = 2850;
    static constexpr int IDC_NAME = 2851;
    static constexpr int IDC_PICTURE = 2852;
    static constexpr int IDC_TIP_WIDTH_LABEL = 2856;
    static constexpr int IDC_TIP_ANGLE_LABEL = 2857;
    static constexpr int IDC_DEGREE = 2858;
    static constexpr int IDC_COPY = 2859;
    static constexpr int IDC_DELETE = 2860;
    static constexpr int IDC_TYPE = 2861;
    // Unit labels of the diameter, blade length, effective length and tip width.
    static constexpr int IDC_UNIT_FIRST = 2100;

    explicit CToolSetDlg(bool inch, QWidget* parent = nullptr);
    ~CToolSetDlg() override;

    const CToolLibArray& Tools() const { return m_arrTools; }
    const CUserModParamArray& Renames() const { return m_arrRename; }
    // The drill speed the line of the shipped drills gives a diameter (mm), not rounded.
    double DrillSpeed(double diameter) const { return diameter * m_dDrillSpeedSlope + m_dDrillSpeedOffset; }
    // A drill speed rounded to tens as feeds are (RoundToTens); 0 for one that is not finite.
    static double RoundDrillSpeed(double speed);

protected:
    QList<SRequiredControl> RequiredControls() const override;
    bool OnInitDialog() override;
    // What field id shows of the edited tool.
    QString HeldText(int id) const override;

private:
    void LoadToolArray();
    void FillToolList(int select);
    void LoadSelectedTool();
    void StoreEditedTool();
    // Shows the edited tool. When it is the tool shown before, the fields the user edited keep their
    // text, except readField, just read.
    void ShowToolSpec(int readField = 0);
    // Whether the user edited edit id since the dialog last wrote it.
    bool IsEdited(int id) const;
    // Reads a length typed into edit id into *value (mm); an edit the user has not edited since the
    // dialog wrote it gives held, exactly. False when the edit is read-only or its text is no number
    // (then after prompt 61713, with the focus back on the edit).
    bool ReadEditValue(int id, double held, double* value);
    bool ValidateEdits();

    void OnSelchangeToolList();
    void OnSelchangeToolType();
    void OnCopyTool();
    void OnDeleteTool();
    bool OnKillfocusToolName();
    bool OnKillfocusDiameter();
    bool OnKillfocusLength(int id, double tagTOOLSPEC::*field);
    bool OnKillfocusFlutes();
    bool OnKillfocusTipAngle();
    void OnBnClickedOk();

    bool IsEditable(int id) const;
    // Gives edit id the focus with its whole text selected; false, for the focus checks.
    bool FocusEdit(int id);
    // The first tool of the working copies named name; null when none.
    CToolLib* FindTool(const QString& name) const;
    // The text a length shows in the dialog's unit.
    QString FormatLength(double mm) const;

    CBmpListCtrl* m_pList = nullptr;
    CToolLibArray m_arrTools;
    CToolLib m_EditTool;
    bool m_bInch;
    double m_dMaxValue = 100.0;
    double m_dMaxTipAngle = 90.0;
    double m_dMinValue = 0.0;
    double m_dMaxDrillDiameter = 3.0;
    CUserModParamArray m_arrRename;
    double m_dDrillSpeedSlope = 0.0;
    double m_dDrillSpeedOffset = 0.0;
    // LoadSelectedTool took another tool than the one shown: its fields show all of it.
    bool m_bOtherTool = false;
};
