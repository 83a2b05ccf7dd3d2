/*
 * Tries a folder inside the session directory first, then one named by user id under the temporary
 * root; each candidate passes the same create-then-check step, and the result is filled in only
 * after that, so it stays empty on false.
 */
#include "platform/RuntimeFolder.h"

#include <cerrno>
#include <cstdlib>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace runtime_folder {

bool EnsurePrivateFolder(const std::string& path)
{
    if (path.empty() || path.front() != '/')
        return false;
    // EEXIST is no failure here: whatever already holds the name is judged by the checks below.
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st{};
    if (lstat(path.c_str(), &st) != 0)
        return false;
    // lstat reports a link as itself, so S_ISDIR refuses it; mode 0750 fails too, as 0750 & 077
    // leaves 050.
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

bool Resolve(const char* xdgRuntimeDir, const std::string& tmpRoot, std::string& folder)
try {
    folder.clear();
    // The session folder itself must be private too; a folder of ours inside a shared one is not.
    if (xdgRuntimeDir && *xdgRuntimeDir == '/') {
        struct stat st{};
        const std::string session = xdgRuntimeDir;
        const std::string candidate = session + "/dravik";
        if (stat(session.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid()
            && (st.st_mode & 077) == 0 && EnsurePrivateFolder(candidate)) {
            folder = candidate;
            return true;
        }
    }
    const std::string fallback = tmpRoot + "/dravik-" + std::to_string(geteuid());
    if (!EnsurePrivateFolder(fallback))
        return false;
    folder = fallback;
    return true;
} catch (const std::bad_alloc&) {
    folder.clear();
    return false;
}

bool Default(std::string& folder)
{
    return Resolve(std::getenv("XDG_RUNTIME_DIR"), "/tmp", folder);
}

} // namespace runtime_folder
