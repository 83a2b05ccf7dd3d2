#pragma once

#include <QTabWidget>

#include <array>

class IPageOwner;
class CShapePage;

// The six shape pages as tabs, in this order: Pocket, CutOut, Chamfer, Line, Hole, Surface. Each
// page's tab shows its form's caption, in the font of the language's forms. A page's controls are
// set up when its tab is first shown; leaving a page reads its fields, and a field that is not a
// number keeps the page shown.
class CMillingSheet : public QTabWidget
{
    Q_OBJECT

public:
    static constexpr int IDS_CAPTION = 1300;
    static constexpr int kPageCount = 6;

    explicit CMillingSheet(IPageOwner* owner, QWidget* parent = nullptr);

    // Loads the six pages' forms and shows the first page; false when a form cannot be used.
    bool Create();

    // Selects tab index.
    void SetActivePage(int index);
    CShapePage* GetActivePage() const;
    CShapePage* GetPage(int index) const;
    // Every page shows its values again (in the current unit); a page not yet shown does so when
    // it first is.
    void RefreshPages();
    // The active page puts its lower-left corner first.
    void ReorderCorners();

private:
    void OnCurrentChanged(int index);
    void ActivatePage(int index);

    IPageOwner* m_pOwner;
    std::array<CShapePage*, kPageCount> m_pages{};
    int m_nActive = -1;
};
