/*
 * Fills the about box when it opens: the icon picture first, then the version text taken from the
 * language bundle.
 */
#include "app/shell/AboutDlg.h"

#include "app/shell/VersionText.h"
#include "common/ResourceModule.h"

#include <QAbstractButton>
#include <QLabel>

namespace {
constexpr int kIcon = 128;
}

QList<SRequiredControl> CAboutDlg::RequiredControls() const
{
    return ControlsOf<QAbstractButton>({IDOK}) + ControlsOf<QLabel>({IDC_VERSION});
}

bool CAboutDlg::OnInitDialog()
{
    // The icon label is looked up by object name and is not among the required controls, so a form
    // without it still opens.
    if (auto* icon = Form()->findChild<QLabel*>(QStringLiteral("icon")))
        icon->setPixmap(QPixmap(CResourceModule::ResourcePath(QStringLiteral("bitmaps/%1.png").arg(kIcon))));
    SetVersionText();
    return true;
}

void CAboutDlg::SetVersionText()
{
    const QString text = BundleVersionText();
    if (!text.isEmpty())
        SetDlgItemText(IDC_VERSION, text);
}
