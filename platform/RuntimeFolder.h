#pragma once

#include <string>

// The private folder of this user for files that live only while the user is logged in (lock files).
namespace runtime_folder {

// Makes sure `path` is a private folder of this user: creates it with mode 0700 when missing, then
// accepts it only when it is a real directory (not a link), owned by this user, that no one else may
// enter or write. False for anything else; an existing folder is never changed.
bool EnsurePrivateFolder(const std::string& path);

// Resolves the folder from the given environment: "<xdgRuntimeDir>/dravik" when `xdgRuntimeDir` is an
// absolute path to a private folder of this user, else "<tmpRoot>/dravik-<uid>". Both are made private
// folders as EnsurePrivateFolder says. False when neither can be used.
bool Resolve(const char* xdgRuntimeDir, const std::string& tmpRoot, std::string& folder);

// Resolve with $XDG_RUNTIME_DIR and "/tmp".
bool Default(std::string& folder);

} // namespace runtime_folder
