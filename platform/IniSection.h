#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Reads one section of an INI file into a fixed-size buffer, as the device libraries' description
// files expect. Nothing here depends on the locale, and no call throws.
//
// Only a regular file of at most INI_FILE_LIMIT bytes is read: a FIFO or device reads as a missing
// file, a longer file as a section that did not fit.
//
// The file is read as bytes: a UTF-8 byte order mark at its start is skipped, lines end at LF (a CR
// before it is white space), and a NUL byte ends the text of its line. Blanks, tabs, CR, VT, FF and
// Ctrl-Z count as white space.
//
// A section starts at a line "[name]" (white space around the line and the name ignored, text after
// the last "]" ignored) and ends at the next such line. Names are compared with ASCII letters folded
// to one case; other bytes must match exactly. Only the first section of a name is read. Lines before
// the first section belong to none.
//
// Each line of the section is listed as written, only its line end removed: white space around it
// or around "=" stays, and so does a comment line, for the caller to judge. Blank lines (nothing but
// white space) are left out; everything else (a line without "=", a repeated key, a "[" line
// without "]") is kept, in file order.
namespace ini {

// Bytes of the buffer one section is read into: each line takes its length plus one separator, and one
// more byte ends the list.
constexpr std::size_t SECTION_BUFFER_SIZE = 32767;
// Bytes of the whole file: room for dozens of full sections.
constexpr std::size_t INI_FILE_LIMIT = 1024 * 1024;

struct Section
{
    std::vector<std::string> lines; // the whole lines that fit the buffer
    bool truncated = false;         // further lines did not fit; a cut line is not listed
};

// The section `name` of the file at `path`. A missing or unreadable file, one that is not a regular
// file, an empty path or name, or a missing section gives an empty, untruncated result; a file over
// INI_FILE_LIMIT an empty, truncated one.
Section ReadSection(const std::string& path, const std::string& name,
                    std::size_t bufferSize = SECTION_BUFFER_SIZE) noexcept;

} // namespace ini
