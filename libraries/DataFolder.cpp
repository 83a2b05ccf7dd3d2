#include "libraries/DataFolder.h"

#include "common/Constants.h"
#include "common/ResourceModule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr int kShippedFolderString = 1303;
constexpr int kUserFolderString = 1326;

// A name that stays one folder below its parent.
bool IsFolderName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(u'\0'));
}

// $XDG_DATA_HOME when it is an absolute path (relative values are ignored), else ~/.local/share.
QString DataHome()
{
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return QDir::cleanPath(xdg);
    const QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty() || !QDir::isAbsolutePath(home))
        return QString();
    return QDir::cleanPath(home + QStringLiteral("/.local/share"));
}

bool MakeFolder(const QString& path)
{
    return QDir().mkpath(path) && QFileInfo(path).isDir();
}

// Points link at target, replacing an older link; anything else in its place is left alone.
bool MakeLink(const QString& target, const QString& link)
{
    const QFileInfo info(link);
    if (info.isSymLink()) {
        if (QFile::symLinkTarget(link) == target)
            return true;
        if (!QFile::remove(link))
            return false;
    } else if (info.exists()) {
        return false;
    }
    return QFile::link(target, link);
}

} // namespace

bool CDataFolder::GetPath(const QString& appName, QString& outPath)
{
    const QString shippedName = CResourceModule::LoadString(kShippedFolderString);
    const QString userName = CResourceModule::LoadString(kUserFolderString);
    if (!IsFolderName(appName) || !IsFolderName(shippedName) || !IsFolderName(userName))
        return false;
    const QString home = DataHome();
    if (home.isEmpty())
        return false;

    const QString folder = home + QLatin1Char('/') + COMPANY_NAME + QLatin1Char('/') + appName;
    if (!MakeFolder(folder))
        return false;
    // "User" is made when missing. Something else standing in its place (a file, a link to nothing)
    // does not end the start: the load says what it is, and no save writes through it.
    const QString user = folder + QLatin1Char('/') + userName;
    const QFileInfo there(user);
    if (!MakeFolder(user) && !there.exists() && !there.isSymLink())
        return false;
    if (!MakeLink(ShippedProfileFolder(), folder + QLatin1Char('/') + shippedName))
        return false;
    outPath = folder;
    return true;
}

QString CDataFolder::ShippedProfileFolder()
{
    const QString executable = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    return QDir::cleanPath(QFileInfo(executable).absolutePath() +
                           QStringLiteral("/../share/dravik/profiles/Lib"));
}
