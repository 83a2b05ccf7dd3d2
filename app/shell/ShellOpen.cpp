#include "app/shell/ShellOpen.h"

#include "common/MessageIds.h"
#include "common/Messages.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {

std::function<bool(const QString&)>& Handler()
{
    static std::function<bool(const QString&)> handler;
    return handler;
}

} // namespace

bool ShellOpen(const QString& path)
{
    if (Handler())
        return Handler()(path);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool OpenHelpFile(const QString& path)
{
    // The desktop's opener starts whatever file it is given, so a missing one is told here.
    if (QFileInfo(path).isFile() && ShellOpen(path))
        return true;
    ShowErrorMessageWith(MessageId::HelpNotOpened, path);
    return false;
}

void SetShellOpenHandler(std::function<bool(const QString&)> handler)
{
    Handler() = std::move(handler);
}
