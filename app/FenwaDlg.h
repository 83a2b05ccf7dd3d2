#pragma once

#include "app/FormDialog.h"

#include <QRect>

// The main window (dialog 1000 with menu 129): the left panel's place (2000), the preview area (2001),
// Cut (2002) and Close (2). Its modal loop is the program's main loop: it ends only by the close box,
// Close and Exit; Enter and Esc never end it.
class CFenwaDlg : public CFormDialog
{
public:
    static constexpr int IDD = 1000;
    static constexpr int IDR_MAINMENU = 129;
    static constexpr int IDC_LEFT_VIEW = 2000;
    static constexpr int IDC_PREVIEW = 2001;
    static constexpr int IDC_CUT = 2002;

    // Menu commands.
    static constexpr int ID_FILE_CUT = 32780;
    static constexpr int ID_MACHINE_SELECT = 32779;
    static constexpr int ID_PREFERENCE = 32771;
    static constexpr int ID_APP_EXIT = 57665;
    static constexpr int ID_MATERIAL_SET = 32772;
    static constexpr int ID_TOOL_SET = 32773;
    static constexpr int ID_HELP_CONTENTS = 32775;
    static constexpr int ID_APP_ABOUT = 57664;

    // What a machine selection came to.
    enum class MachineChange
    {
        Selected,        // a machine is selected (the same one again included) and bound
        NothingSelected, // OK without an installed printer of a supported model: nothing changes
        Cancelled,       // the dialog was cancelled: nothing changes
        BindingFailed,   // the new machine's library could not be bound (its message was shown);
                         // the previous machine stays selected and bound
    };

    explicit CFenwaDlg(QWidget* parent = nullptr);

    // Runs machine selection and applies the choice: binding, settings, machine profile, material.
    MachineChange SelectMachine();
    // The device check when the window opens: with no supported printer at all the program ends
    // (4028); when the saved printer is gone the user chooses another.
    void CheckDevice();

    // True when the window ended before it was shown (the device check found no machine).
    bool EndedAtStart() const { return m_bEndedAtStart; }

    // The preview area in client coordinates.
    QRect m_rcPreview;

protected:
    QList<int> RequiredControls() const override { return {IDCANCEL, IDC_LEFT_VIEW, IDC_PREVIEW, IDC_CUT}; }
    bool OnInitDialog() override;
    bool PreTranslateMessage(QWidget* target, QEvent* event) override;

private:
    void OnMachineSelect() { SelectMachine(); }
    void OnAppAbout();
    void OnHelpContents();

    bool m_bEndedAtStart = false;
};
