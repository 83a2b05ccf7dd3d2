/*
 * Wraps the tab sheet in a plain widget and forwards the main window's calls to it. The sheet is a
 * child of the view and is deleted with it; until Create() succeeds there is no active page.
 */
#include "app/pages/LeftDlgView.h"

#include "app/pages/MillingSheet.h"
#include "app/pages/ShapePage.h"

#include <QResizeEvent>

CLeftDlgView::CLeftDlgView(IPageOwner* owner, QWidget* parent)
    : QWidget(parent), m_pSheet(new CMillingSheet(owner, this))
{
}

bool CLeftDlgView::Create()
{
    return m_pSheet->Create();
}

void CLeftDlgView::SetActivePage(int index)
{
    m_pSheet->SetActivePage(index);
}

CShapePage* CLeftDlgView::GetActivePage() const
{
    return m_pSheet->GetActivePage();
}

void CLeftDlgView::RefreshPages()
{
    m_pSheet->RefreshPages();
}

void CLeftDlgView::ReorderCorners()
{
    m_pSheet->ReorderCorners();
}

void CLeftDlgView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // No layout manages the sheet, so it is resized by hand here.
    m_pSheet->setGeometry(0, 0, event->size().width(), event->size().height());
}
