#pragma once

#include "app/forms/FormDialog.h"
#include "app/pages/PageExchange.h"
#include "operations/MillingPage.h"

#include <QList>

#include <span>
#include <utility>
#include <vector>

class IPageOwner;
class CMillingFactory;

// The base of the six shape pages: a form of the language bundle shown as a tab of the left panel,
// and the page contract through which the shape's factory reads it. A page keeps its numeric values
// in millimetres (angles in degrees) for as long as it exists, so they survive tab switches; its
// fields show them in the length unit of the settings. Every change that the preview shows ends by
// redrawing the main window's preview.
//
// A page describes itself by tables: its numeric fields, its unit labels, its pick buttons; each
// page adds the control groups that its shape choice switches on and off.
class CShapePage : public CFormDialog, public CMillingPage
{
    Q_OBJECT

public:
    // A numeric field: its edit, the index of the value it holds, and how its text is read.
    struct NumericField
    {
        int editId;
        int value;
        CPageExchange::Kind kind;
    };
    // A pick button and the x and y edits of the point it fills from the machine's position.
    struct PickButton
    {
        int buttonId;
        int xEditId;
        int yEditId;
    };

    // The values of the contract that a page hands on as they are, each from its field: a point
    // from its x and y edits, a length from its edit.
    enum class Getter
    {
        StartPoint,
        EndPoint,
        Depth,
        ToolUpHeight,
        StartExtension,
        EndExtension,
        Width,
        ChamferWidth,
        CornerR,
        GrooveWidth,
    };
    struct GetterField
    {
        Getter getter;
        int editId;
        int yEditId = 0; // a point's y edit
    };

    struct Layout
    {
        std::span<const NumericField> fields;
        // The labels that name the unit of the fields, "mm" or "inch".
        std::span<const int> unitLabels;
        std::span<const PickButton> picks;
        std::span<const GetterField> getters;
    };

    CShapePage(int templateId, const Layout& layout, QWidget* parent = nullptr);

    // The main window, whose current factory and preview the page drives.
    void SetOwner(IPageOwner* owner) { m_pOwner = owner; }
    // The shape's factory, made current when the page becomes active.
    virtual CMillingFactory* Factory() const = 0;

    // Whether the page's controls exist and were initialised (on the first activation).
    bool IsCreated() const { return m_bCreated; }
    // Initialises the loaded form on the first activation; false when the form cannot be used.
    bool CreatePage();
    // The page became the active tab: its factory becomes current and the preview is redrawn; from
    // the second activation on, the fields show the values again (the unit may have changed).
    bool OnSetActive();
    // The page stops being the active tab: its fields are read; false (after 61713) when one cannot be.
    bool OnKillActive();
    // Before a command that uses the page's values (Cut, a unit change): every field is read and the
    // first that is no number is said, also when said before; false then, and the command is dropped.
    bool ReadForCommand();

    // The contract's redisplay and read of the fields.
    void UpdateDisplay() override;
    // Shows every value with the digits its field's decimals round away, after the shape's check
    // refused one: the fields then never show a number inside a range that a value is refused against.
    void ShowHeldValues();
    void UpdateValues() override;
    // The values the page's getter table names; zero for those it does not.
    CVector GetStartPoint(int nShapeSpec) override;
    CVector GetEndPoint(int nShapeSpec) override;
    double GetDepth() override { return ValueOf(Getter::Depth); }
    double GetToolUpHeight() override { return ValueOf(Getter::ToolUpHeight); }
    double GetStartExtension() override { return ValueOf(Getter::StartExtension); }
    double GetEndExtension() override { return ValueOf(Getter::EndExtension); }
    double GetWidth() override { return ValueOf(Getter::Width); }
    double GetChamferWidth() override { return ValueOf(Getter::ChamferWidth); }
    double GetCornerR() override { return ValueOf(Getter::CornerR); }
    double GetGrooveWidth() override { return ValueOf(Getter::GrooveWidth); }

    // The shape's first check, before those of its record: the first enabled length field whose
    // value no job can hold gives message 4048 naming the field, with its text in strMessage and
    // its id in editId; 0 when every one fits.
    int CheckJobRange(QString& strMessage, int& editId) const;
    // What the form calls a field: the label that starts its row, with the axis label just before
    // it for a point ("Lower left Y"), or the choice of the combo box that starts its row.
    QString FieldName(int editId) const;

    // The value bound to numeric edit editId: millimetres, degrees for an angle.
    double& FieldValue(int editId);
    double FieldValue(int editId) const;

    // Fills the point of the two edits from the machine's current position (x and y, rounded to
    // hundredths of a millimetre). A failed read shows the binding's message (4038) and changes
    // nothing.
    bool PickMachinePosition(int xEditId, int yEditId);
    // The value rounded to two decimals, as a field in millimetres shows it; 0 when it cannot be.
    static double RoundToDisplay(double value);
    // Orders two points, each an x followed by its y, so that the first is the lower-left one; then
    // shows them and redraws.
    void SortCornerPoints(double* first, double* second);

    // Whether the values may differ from what the fields show: the last read of the fields found
    // one that is not a number, or such a field is still to be reported.
    bool HasUnreadField() const { return m_bReadFailed || m_nPendingError != 0; }
    int PendingError() const { return m_nPendingError; }

    // How the reads report a field that is not a number. Each field is said once, until its text
    // changes; only Cut and leaving the page say a field again.
    enum class ReadReport
    {
        AtOnce,     // a message now, and the field gets the focus (the page's handlers)
        Commit,     // as AtOnce, also for a field said before (Cut)
        AfterEvent, // a message once the current event is over, also for a field said before (the
                    // page is being left)
        Preview,    // after the preview's paint, never inside it
    };
    // Sets how the reads report from now on; the mode it replaces.
    ReadReport SetReadReport(ReadReport report) { return std::exchange(m_readReport, report); }

    // Enables the controls that the shape choice and options use and returns the preview picture
    // that shows them.
    virtual int UpdateControls() = 0;

    // The string id that the selected entry of combo box id stands for; 0 without a selection.
    int ComboSelection(int id) const;

protected:
    // Fills the combo box with the texts of the string ids (each id its entry's data) and selects
    // entry `selected`.
    void FillCombo(int id, std::initializer_list<int> stringIds, int selected = 0);
    // Fills the shape combo box with the rectangle's three choices, or with circle and ellipse.
    void FillShapeSpecCombo(int id, bool round);
    // Enables or disables every control of ids.
    void EnableControls(std::span<const int> ids, bool enable);
    void EnableControl(int id, bool enable);
    // Puts bitmap `bitmapId` of the program's own resources into picture control id.
    void ShowIllustration(int id, unsigned int bitmapId);

    // The radio groups and check boxes of the page, exchanged in both directions.
    virtual void ExchangeOptions(CDataExchange&) {}

    // The controls the page needs besides its fields, unit labels and pick buttons, with their
    // classes.
    virtual QList<SRequiredControl> PageControls() const = 0;
    // The controls of the rows that the page switches on and off, each with the class it is: the
    // combo boxes and check boxes named here, the fields, unit labels and pick buttons of the
    // layout, and every other one a caption label.
    QList<SRequiredControl> RowControls(std::span<const std::span<const int>> groups, const QList<int>& combos,
                                        const QList<int>& checks) const;

    // The value of the field that the getter table names for getter; 0 without one.
    double ValueOf(Getter getter) const;
    CVector PointOf(Getter getter) const;

    // Index access to the values.
    double& Value(int index) { return m_values[static_cast<std::size_t>(index)]; }
    double Value(int index) const { return m_values[static_cast<std::size_t>(index)]; }

    // Chooses the preview picture of the main window and redraws the preview.
    void SetPreviewImage(int bitmapId);
    // Redraws the main window's preview, which reads the page again.
    void InvalidateOwner();
    // The handler of every combo box of diameter or radius.
    void OnSelchangeSizeSpec();

    QList<SRequiredControl> RequiredControls() const override;
    bool OnInitDialog() override;
    QString HeldText(int id) const override;
    // Enter and Esc never end a page.
    void OnOK() override {}
    void OnCancel() override {}
    void DoDataExchange(CDataExchange& dx) override;

    IPageOwner* m_pOwner = nullptr;
    int m_nPendingError = 0;

private:
    // Every field read for a command, the first that is no number said as report says; false then.
    bool ReadEveryField(ReadReport report);
    void ReportPendingError();
    // The check of a field the focus left: it is read alone; false, after 61713 and with the focus
    // back in it, when it is no number.
    bool OnKillfocusEdit(const NumericField& field);

    const Layout m_layout;
    std::vector<double> m_values;
    bool m_bCreated = false;
    bool m_bFirstActivation = true;
    ReadReport m_readReport = ReadReport::AtOnce;
    bool m_bReportQueued = false;
    bool m_bReadFailed = false;
    int m_nFailedEdit = 0;
};
