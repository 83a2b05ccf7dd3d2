/*
 * Creates the six pages at once, loads their forms in Create() and leaves the rest of each page's
 * set-up until its tab is shown. A tab change arrives in OnCurrentChanged, where the page being
 * left may refuse; otherwise ActivatePage records the new index and activates the page. m_nActive
 * thus names the last page accepted, which can briefly differ from the tab Qt has selected.
 */
#include "app/pages/MillingSheet.h"

#include "app/pages/ChamferPage.h"
#include "app/pages/CutOutPage.h"
#include "app/pages/HolePage.h"
#include "app/pages/LinePage.h"
#include "app/pages/PocketPage.h"
#include "app/pages/SurfacePage.h"
#include "common/ResourceModule.h"

#include <QSignalBlocker>
#include <QTabBar>

CMillingSheet::CMillingSheet(IPageOwner* owner, QWidget* parent) : QTabWidget(parent), m_pOwner(owner)
{
    // The array order is also the tab order, so a tab index can be used on m_pages directly.
    m_pages = {new CPocketPage(this), new CCutOutPage(this), new CChamferPage(this),
               new CLinePage(this),   new CHolePage(this),   new CSurfacePage(this)};
    for (CShapePage* page : m_pages)
        page->SetOwner(owner);
    setWindowTitle(CResourceModule::LoadString(IDS_CAPTION));
    // Six tabs fit the panel's width with narrow margins beside each caption.
    tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 3px 4px; }"));
    tabBar()->setExpanding(false);
}

bool CMillingSheet::Create()
{
    for (CShapePage* page : m_pages) {
        if (!page->CreateForm())
            return false;
        addTab(page, page->windowTitle());
    }
    // The pages show in the font their forms name, the language's.
    setFont(m_pages[0]->Form()->font());
    // Connected after the tabs are added, because adding the first one already emits
    // currentChanged; the first page is therefore activated by hand.
    connect(this, &QTabWidget::currentChanged, this, &CMillingSheet::OnCurrentChanged);
    ActivatePage(currentIndex());
    return true;
}

void CMillingSheet::SetActivePage(int index)
{
    // Takes the same path as a click on the tab, so the page being left can still refuse.
    setCurrentIndex(index);
}

CShapePage* CMillingSheet::GetActivePage() const
{
    return m_nActive >= 0 ? m_pages[static_cast<std::size_t>(m_nActive)] : nullptr;
}

CShapePage* CMillingSheet::GetPage(int index) const
{
    return index >= 0 && index < kPageCount ? m_pages[static_cast<std::size_t>(index)] : nullptr;
}

void CMillingSheet::RefreshPages()
{
    for (CShapePage* page : m_pages)
        page->UpdateDisplay();
}

void CMillingSheet::ReorderCorners()
{
    if (CShapePage* page = GetActivePage())
        page->ReorderCorners();
}

void CMillingSheet::OnCurrentChanged(int index)
{
    CShapePage* leaving = GetActivePage();
    if (leaving && !leaving->OnKillActive()) {
        // The page keeps its place until its field reads; it says why once this event is over.
        const QSignalBlocker blocker(this);
        // Qt has already switched, so the old tab is selected again; without the blocker this
        // would call OnCurrentChanged a second time.
        setCurrentIndex(m_nActive);
        return;
    }
    ActivatePage(index);
}

void CMillingSheet::ActivatePage(int index)
{
    CShapePage* page = GetPage(index);
    if (!page)
        return;
    // Set before the page's own calls, so that GetActivePage() already returns this page while
    // they run.
    m_nActive = index;
    page->CreatePage();
    page->OnSetActive();
}
