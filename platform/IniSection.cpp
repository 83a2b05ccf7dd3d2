#include "platform/IniSection.h"

#include "platform/RegularFile.h"

#include <optional>
#include <string_view>

namespace ini {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kWhiteSpace = " \t\r\n\v\f\x1a";

std::string_view TrimLeft(std::string_view s)
{
    const auto first = s.find_first_not_of(kWhiteSpace);
    return first == std::string_view::npos ? std::string_view() : s.substr(first);
}

std::string_view TrimRight(std::string_view s)
{
    const auto last = s.find_last_not_of(kWhiteSpace);
    return last == std::string_view::npos ? std::string_view() : s.substr(0, last + 1);
}

std::string_view Trim(std::string_view s)
{
    return TrimRight(TrimLeft(s));
}

// ASCII only, so the user's locale never changes which section is found.
char FoldCase(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldCase(a[i]) != FoldCase(b[i]))
            return false;
    }
    return true;
}

// The name of a section header line (already trimmed); nothing for any other line.
std::optional<std::string_view> HeaderName(std::string_view line)
{
    if (line.empty() || line.front() != '[')
        return std::nullopt;
    const auto close = line.rfind(']');
    if (close == std::string_view::npos)
        return std::nullopt; // an unclosed "[" line is an ordinary line
    return Trim(line.substr(1, close - 1));
}

} // namespace

Section ReadSection(const std::string& path, const std::string& name, std::size_t bufferSize) noexcept
{
    if (path.empty() || name.empty())
        return {};
    try {
        std::string text;
        switch (ReadRegularFile(path.c_str(), INI_FILE_LIMIT, text)) {
        case FileReadStatus::Ok:
            break;
        case FileReadStatus::TooLarge:
            return {{}, true}; // refused like a section that does not fit
        default:
            return {};
        }
        Section section;
        // One byte of the buffer ends the list; each line takes its length and a separator.
        const std::size_t room = bufferSize > 0 ? bufferSize - 1 : 0;
        std::size_t used = 0;
        bool inSection = false;
        std::string_view rest = text;
        if (rest.starts_with(kByteOrderMark))
            rest.remove_prefix(kByteOrderMark.size());
        while (!rest.empty()) {
            const auto end = rest.find('\n');
            std::string_view line = rest.substr(0, end);
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
            line = line.substr(0, line.find('\0'));
            if (line.ends_with('\r'))
                line.remove_suffix(1); // the CR of a CR LF line end
            const std::string_view trimmed = Trim(line);
            if (const auto header = HeaderName(trimmed)) {
                if (inSection)
                    break; // only the first section of a name counts
                inSection = SameName(*header, name);
                continue;
            }
            if (!inSection || trimmed.empty())
                continue;
            if (line.size() + 1 > room - used) {
                section.truncated = true;
                break;
            }
            used += line.size() + 1;
            section.lines.emplace_back(line);
        }
        return section;
    } catch (...) {
        return {};
    }
}

} // namespace ini
