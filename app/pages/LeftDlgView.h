#pragma once

#include <QWidget>

class IPageOwner;
class CMillingSheet;
class CShapePage;

// The left part of the main window: it holds the property sheet of the six shape pages, sized to
// the view, and passes on what the main window asks of the pages.
class CLeftDlgView : public QWidget
{
    Q_OBJECT

public:
    CLeftDlgView(IPageOwner* owner, QWidget* parent);

    // Loads the pages and shows the first one, whose factory becomes the main window's current
    // one; false when a page's form cannot be used.
    bool Create();

    CMillingSheet* GetSheet() const { return m_pSheet; }
    void SetActivePage(int index);
    CShapePage* GetActivePage() const;
    void RefreshPages();
    void ReorderCorners();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CMillingSheet* m_pSheet;
};
