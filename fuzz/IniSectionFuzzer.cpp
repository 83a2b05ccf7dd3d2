// The INI section reader on any file: the first line of the input names the section, the rest is
// the file. A small buffer now and then reaches the cut-short paths.
#include "fuzz/FuzzInput.h"
#include "platform/IniSection.h"

#include <algorithm>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CFuzzFolder folder;
    const auto* end = data + size;
    const auto* newline = std::find(data, end, std::uint8_t('\n'));
    const std::string name(data, newline);
    const auto* file = newline == end ? end : newline + 1;
    const std::string path = folder.Write("description.ini", file, static_cast<std::size_t>(end - file));
    const std::size_t buffer = name.size() % 2 ? ini::SECTION_BUFFER_SIZE : name.size() * 8;
    const ini::Section section = ini::ReadSection(path, name, buffer);
    std::size_t used = 0;
    for (const std::string& line : section.lines)
        used += line.size() + 1;
    if (!section.lines.empty() && used + 1 > buffer)
        __builtin_trap(); // the lines must fit the buffer they were read into
    return 0;
}
