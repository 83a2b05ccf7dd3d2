#include "platform/FolderCase.h"

#include "platform/FileDescriptor.h"
#include "platform/RegularFile.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace {

// ASCII letters only, whatever the locale: every such file system folds them.
char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string SwapCase(std::string name)
{
    for (char& c : name) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else
            c = Lower(c);
    }
    return name;
}

bool EqualIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    }
    return true;
}

enum class Answer
{
    Ignores,
    Tells,
    Unknown,
};

// Looks name up with its case turned. Two entries found are no answer: two files on a folder that
// tells case apart, or one file that a FUSE mount gives a node per spelling.
Answer LookUpSwapped(const std::string& folder, const std::string& name)
{
    const std::string swapped = SwapCase(name);
    if (swapped == name)
        return Answer::Unknown;
    struct stat a{};
    struct stat b{};
    if (::lstat((folder + '/' + name).c_str(), &a) != 0)
        return Answer::Unknown;
    if (::lstat((folder + '/' + swapped).c_str(), &b) != 0)
        return errno == ENOENT ? Answer::Tells : Answer::Unknown;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino ? Answer::Ignores : Answer::Unknown;
}

} // namespace

bool FolderIgnoresCase(const std::string& folder)
{
    {
        const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
        if (!dir)
            return false;
        // A few names are enough; each one is two look-ups.
        int tried = 0;
        while (const dirent* entry = ::readdir(dir.get())) {
            const std::string name = entry->d_name;
            if (name == "." || name == ".." || SwapCase(name) == name)
                continue;
            const Answer answer = LookUpSwapped(folder, name);
            if (answer != Answer::Unknown)
                return answer == Answer::Ignores;
            if (++tried == 8)
                break;
        }
    }
    // A name made here is the only one of its letters: whatever the look-up finds is that file. It
    // is named as a save's own file, so one left by a kill goes with the next load's clean-up.
    std::string path;
    const CFileDescriptor fd(CreateNumberedFile(folder + '/', ".tmp-", 0600, path));
    if (!fd.IsOpen())
        return false;
    const std::size_t slash = path.rfind('/');
    struct stat st{};
    const bool found = ::lstat((path.substr(0, slash + 1) + SwapCase(path.substr(slash + 1))).c_str(), &st) == 0;
    ::unlink(path.c_str());
    return found;
}

bool NameOneFile(const std::string& folder, const std::string& a, const std::string& b)
{
    if (a == b)
        return true;
    struct stat sa{};
    struct stat sb{};
    if (::lstat((folder + '/' + a).c_str(), &sa) == 0 && ::lstat((folder + '/' + b).c_str(), &sb) == 0 &&
        sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino && sa.st_nlink == 1)
        return true;
    return EqualIgnoringCase(a, b) && FolderIgnoresCase(folder);
}
