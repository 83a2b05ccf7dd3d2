#include "platform/SharedName.h"

#include "platform/EscapedName.h"
#include "platform/Sha256.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>

namespace ipc {
namespace {

constexpr std::size_t kMaxPrefix = 64;

std::mutex& PrefixLock()
{
    static std::mutex lock;
    return lock;
}

bool IsValidPrefix(std::string_view prefix)
{
    return !prefix.empty() && prefix.size() <= kMaxPrefix &&
           std::all_of(prefix.begin(), prefix.end(), [](unsigned char c) { return IsPlainNameByte(c); });
}

std::string& PrefixStore()
{
    static std::string prefix = [] {
        const char* given = std::getenv(PREFIX_VARIABLE);
        if (given && IsValidPrefix(given))
            return std::string(given);
        return "dravik-" + std::to_string(static_cast<unsigned long>(geteuid()));
    }();
    return prefix;
}

} // namespace

bool SetNamePrefix(std::string_view prefix)
{
    if (!IsValidPrefix(prefix))
        return false;
    const std::lock_guard guard(PrefixLock());
    PrefixStore() = prefix;
    return true;
}

std::string NamePrefix()
{
    const std::lock_guard guard(PrefixLock());
    return PrefixStore();
}

std::string PosixName(ObjectKind kind, std::string_view name)
{
    // One file name under the shared-memory folder, the leading slash not counted.
    constexpr std::size_t kMaxLength = NAME_MAX;
    // Built by appending: prepending to a temporary makes optimising compilers warn falsely.
    std::string head = "/";
    head.append(NamePrefix()).append(1, '.').append(1, static_cast<char>(kind)).append(1, '.');
    std::string escaped = EscapeName(name, HexCase::Lower);
    if (head.size() - 1 + escaped.size() <= kMaxLength)
        return head + escaped;
    // '~' never appears in an escaped name, so hashed names cannot meet readable ones.
    head.append(1, '~').append(Sha256Hex(name)).append(1, '~');
    std::size_t cut = std::min(kMaxLength - (head.size() - 1), escaped.size());
    // The readable head ends before an escape sequence, never inside one.
    if (cut >= 1 && escaped[cut - 1] == '%')
        cut -= 1;
    else if (cut >= 2 && escaped[cut - 2] == '%')
        cut -= 2;
    return head + escaped.substr(0, cut);
}

bool RemoveObject(ObjectKind kind, std::string_view name)
{
    return shm_unlink(PosixName(kind, name).c_str()) == 0 || errno == ENOENT;
}

} // namespace ipc
