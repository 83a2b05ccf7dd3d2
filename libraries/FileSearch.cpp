/*
 * Lists the regular files of one folder whose names pass a wildcard test. FindFiles reads the
 * directory once, filters by name before it asks the system about an entry, then sorts and adds
 * the folder. Failures go to CReadFailures, while the names gathered so far are still returned.
 */
#include "libraries/FileSearch.h"

#include "libraries/OrdinalMap.h"
#include "libraries/ReadFailures.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <memory>

#include <dirent.h>
#include <sys/stat.h>

namespace {

bool SameLetter(QChar a, QChar b)
{
    // Folds one character at a time, so a letter never matches a pair of letters.
    return a == b || a.toCaseFolded() == b.toCaseFolded();
}

} // namespace

bool MatchesWildcard(const QString& pattern, const QString& name)
{
    // Greedy scan that backtracks to the last '*': linear in practice, never recursive.
    qsizetype p = 0;
    qsizetype n = 0;
    qsizetype starAt = -1;
    qsizetype resumeAt = 0;
    while (n < name.size()) {
        // Tested before the letters, or a '*' in the name would use up the pattern's '*' as an
        // ordinary character.
        if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            starAt = p++;
            resumeAt = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == QLatin1Char('?') || SameLetter(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (starAt >= 0) {
            // Lets the last '*' take one more character and tries again. With "a*bc" on "abbc",
            // 'c' fails against the second 'b'; p returns to 2, n becomes 2, and "bc" then matches
            // to the end.
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    // The name is used up, so what remains of the pattern may only be stars, which can stand for
    // nothing.
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

QStringList FindFiles(const QString& folder, const QString& pattern)
{
    if (folder.isEmpty())
        return {};
    const QByteArray encoded = QFile::encodeName(folder);
    QStringList names;
    {
        const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(encoded.constData()), ::closedir);
        if (!dir) {
            // No folder there lists nothing: the start says what stands in place of "User".
            if (errno != ENOENT && errno != ENOTDIR)
                CReadFailures::Note(folder, errno, true);
            return {};
        }
        // readdir returns null both at the end and on failure; only errno tells them apart, so it
        // is cleared before every call.
        errno = 0;
        while (const dirent* entry = ::readdir(dir.get())) {
            const QString name = QFile::decodeName(entry->d_name);
            // Files and links to files, as a file search finds them; a dangling link is none.
            struct stat st{};
            if (name != QLatin1String(".") && name != QLatin1String("..") && MatchesWildcard(pattern, name)) {
                // Built from the raw bytes of the entry, so a name that does not survive decoding
                // is still looked up correctly.
                const QByteArray path = encoded + '/' + entry->d_name;
                if (::stat(path.constData(), &st) == 0) {
                    if (S_ISREG(st.st_mode))
                        names.append(name);
                } else if (errno != ENOENT) {
                    CReadFailures::Note(folder, errno, true);
                }
            }
            errno = 0;
        }
        if (errno != 0)
            CReadFailures::Note(folder, errno, true);
    }
    // readdir promises no order.
    std::sort(names.begin(), names.end(), OrdinalLess());
    QStringList paths;
    for (const QString& name : names)
        paths.append(folder + QLatin1Char('/') + name);
    return paths;
}
