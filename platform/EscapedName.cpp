#include "platform/EscapedName.h"

namespace {

const char* Digits(HexCase hexCase)
{
    return hexCase == HexCase::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
}

} // namespace

bool IsPlainNameByte(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

std::string EscapeName(std::string_view name, HexCase hexCase)
{
    const char* hex = Digits(hexCase);
    std::string out;
    out.reserve(name.size());
    for (const unsigned char c : name) {
        if (IsPlainNameByte(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

std::string HexDigits(std::span<const std::uint8_t> bytes, HexCase hexCase)
{
    const char* hex = Digits(hexCase);
    std::string out;
    out.reserve(2 * bytes.size());
    for (const std::uint8_t byte : bytes) {
        out += hex[byte >> 4];
        out += hex[byte & 0xF];
    }
    return out;
}
