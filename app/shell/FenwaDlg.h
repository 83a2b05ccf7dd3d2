#pragma once

#include "app/forms/FormDialog.h"
#include "app/pages/PageOwner.h"

#include <QPointer>
#include <QRect>

class CLeftDlgView;
class CMillingFactory;
class CShapePage;

// The main window (dialog 1000 with menu 129): the left panel with the six shape pages in the place of
// 2000, the preview of the active page's shape with its values in the preview area (2001), Cut (2002)
// and Close (2). Its modal loop is the program's main loop: it ends only by the close box, Close and
// Exit; Enter and Esc never end it.
class CFenwaDlg : public CFormDialog, public IPageOwner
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

    // The background picture of the current shape's preview (a page chooses it by its options).
    void SetPreviewImage(unsigned int bitmapId) override;
    // Redraws the preview, which reads the active page's values again.
    void InvalidatePreview() override;
    // Every page shows its values again in the current length unit, and the preview is redrawn.
    void RefreshPages();
    // While set (the preferences dialog is open) the preview is drawn from the values it last read,
    // without reading the page.
    void SetSuspendPreview(bool suspend) { m_bSuspendPreview = suspend; }
    bool IsPreviewSuspended() const { return m_bSuspendPreview; }

    // Cut: the active page's values go through the current shape's checks; a failed check is shown
    // (4001 also puts the page's corners in order) and the cut ends. A valid shape goes on to
    // CutValidShape.
    void OnCut();
    // The cut dialog, then the job: the conditions, tool and stocker chosen there, the machine's
    // position as the job's start (4038 when it does not answer; (0, 0, 0) for a file), and the
    // job to the machine's queue or the chosen file (4007 when it could not be written or sent).
    void CutValidShape();

    CLeftDlgView* GetLeftView() const { return m_pLeftView; }
    CShapePage* GetActivePage() const;

    // The preview area in client coordinates.
    QRect m_rcPreview;
    // The factory of the active page's shape; set by the page when it becomes active.
    void SetCurrentFactory(CMillingFactory* factory) override { m_pFactory = factory; }
    CMillingFactory* m_pFactory = nullptr;

protected:
    QList<SRequiredControl> RequiredControls() const override;
    bool OnInitDialog() override;
    bool PreTranslateMessage(QWidget* target, QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Creates the left panel with the pages in the place of control 2000; false when a page's form
    // cannot be used.
    bool CreateLeftView();
    // Draws the current shape's picture and its labels into the preview area.
    void PaintPreview(QWidget* area);

    void OnMachineSelect() { SelectMachine(); }
    void OnAppAbout();
    void OnHelpContents();
    void OnPreference();
    void OnMaterialSet();
    void OnToolSet();

    bool m_bEndedAtStart = false;
    bool m_bSuspendPreview = false;
    CLeftDlgView* m_pLeftView = nullptr; // a child of the form: deleted with the window
    QPointer<QWidget> m_pPreviewArea;
};
