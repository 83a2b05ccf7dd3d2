#include "platform/FolderCase.h"

#include "platform/FileDescriptor.h"
#include "platform/RegularFile.h"

#include <dirent.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wctype.h>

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

// Upper case by the Unicode tables of the C library, whatever the user's locale.
char32_t Upper(char32_t c)
{
    static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (c < 0x80 || !unicode)
        return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
    const auto upper = static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), unicode));
    return upper <= 0xFFFF ? upper : c;
}

bool IsContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

void AppendUtf8(std::string& text, char32_t c)
{
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else if (c < 0x800) {
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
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

std::string FoldedName(const std::string& name)
{
    std::string folded;
    folded.reserve(name.size());
    const auto byte = [&name](std::size_t i) { return static_cast<unsigned char>(name[i]); };
    for (std::size_t i = 0; i < name.size();) {
        // Characters of the Basic Multilingual Plane take one to three bytes; anything else (a
        // character beyond it, a byte that is no UTF-8) stays as it stands, one byte at a time.
        const unsigned char lead = byte(i);
        char32_t c = lead;
        std::size_t length = 1;
        if (lead >= 0xC2 && lead <= 0xDF && i + 1 < name.size() && IsContinuation(byte(i + 1))) {
            c = (char32_t(lead & 0x1F) << 6) | (byte(i + 1) & 0x3F);
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF && i + 2 < name.size() && IsContinuation(byte(i + 1)) &&
                   IsContinuation(byte(i + 2))) {
            c = (char32_t(lead & 0x0F) << 12) | (char32_t(byte(i + 1) & 0x3F) << 6) | (byte(i + 2) & 0x3F);
            length = c >= 0x800 && (c < 0xD800 || c > 0xDFFF) ? 3 : 1;
        }
        if (length == 1 && lead >= 0x80)
            folded += static_cast<char>(lead);
        else
            AppendUtf8(folded, Upper(c));
        i += length;
    }
    return folded;
}

bool DifferInCaseAlone(const std::string& a, const std::string& b)
{
    return a != b && FoldedName(a) == FoldedName(b);
}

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
    // is named as a save's prepared file, which no journal accounts for, so one left by a kill goes
    // with the next look under the folder's lock. Such a look of another copy may take it away
    // while it is asked (it is asked without the lock too): once gone, it tells nothing, and
    // another is made.
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::string path;
        const CFileDescriptor fd(CreateNumberedFile(folder + '/', ".tmp-", 0666, path));
        if (!fd.IsOpen())
            return false;
        const std::size_t slash = path.rfind('/');
        struct stat st{};
        const bool found = ::lstat((path.substr(0, slash + 1) + SwapCase(path.substr(slash + 1))).c_str(), &st) == 0;
        struct stat own{};
        struct stat named{};
        const bool stayed = ::fstat(fd.Get(), &own) == 0 && ::lstat(path.c_str(), &named) == 0 &&
                            own.st_dev == named.st_dev && own.st_ino == named.st_ino;
        ::unlink(path.c_str());
        if (stayed)
            return found;
    }
    return false;
}

bool NameOneFile(const std::string& folder, const std::string& a, const std::string& b)
{
    if (a == b)
        return true;
    struct stat sa{};
    struct stat sb{};
    const bool foundA = ::lstat((folder + '/' + a).c_str(), &sa) == 0;
    const bool missingA = !foundA && errno == ENOENT;
    const bool foundB = ::lstat((folder + '/' + b).c_str(), &sb) == 0;
    const bool missingB = !foundB && errno == ENOENT;
    if (foundA && foundB && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino && sa.st_nlink == 1)
        return true;
    if (!DifferInCaseAlone(a, b) || !FolderIgnoresCase(folder))
        return false;
    // A FUSE mount may give each spelling a node of its own, so the folder is asked: one name found
    // and the other not are two names, and so are two entries it lists under both spellings. A
    // folder that folds fewer letters than FoldedName (FAT folds ASCII alone) shows it this way.
    if ((foundA && missingB) || (foundB && missingA))
        return false;
    if (!foundA || !foundB)
        return true;
    bool listedA = false;
    bool listedB = false;
    if (const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir); dir) {
        while (const dirent* entry = ::readdir(dir.get())) {
            listedA = listedA || a == entry->d_name;
            listedB = listedB || b == entry->d_name;
        }
    }
    return !(listedA && listedB);
}
