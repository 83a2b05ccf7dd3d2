#pragma once

#include <string>
#include <string_view>

// Names of the objects that processes share (memory blocks and events) and the results of opening
// them.
namespace ipc {

enum class IpcStatus
{
    Ok,
    NotFound, // no object of that name
    TooSmall, // smaller than asked, or not sized yet by its creator
    NotOwned, // another user owns it, or others than its owner may open it
    Failed,   // bad argument or a system call failed
};

enum class ObjectKind : char
{
    Memory = 'm',
    Event = 'e',
};

// Every name is placed under a prefix, "dravik-<uid>" by default, so that the objects of one user
// are never those of another. A prefix is 1 to 64 letters, digits, '-' or '_'; false for any other,
// which leaves the prefix unchanged. Tests set their own so they never meet a running simulator.
bool SetNamePrefix(std::string_view prefix);
// The environment variable whose value, when it is a valid prefix, replaces the default; it is read
// once, at the first use of a name. A library loaded into a test takes the test's prefix from it.
inline constexpr char PREFIX_VARIABLE[] = "DRAVIK_SHARED_NAME_PREFIX";
std::string NamePrefix();

// The shared-memory name of an object: "/<prefix>.<kind>.<name>", where letters, digits, '-' and
// '_' of the name stand as they are and every other byte is written as '%' and two hex digits, so
// no slash appears and distinct names stay distinct. A name too long for one file name becomes
// '~', its SHA-256, '~' and a readable head instead. Any byte string is a valid name.
std::string PosixName(ObjectKind kind, std::string_view name);

// Unlinks the object of that name; the mappings that processes hold stay valid. True when it is gone.
bool RemoveObject(ObjectKind kind, std::string_view name);

} // namespace ipc
