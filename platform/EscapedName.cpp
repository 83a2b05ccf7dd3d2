/*
 * Turns arbitrary bytes into text fit for names and back. EscapeName and UnescapeName share
 * IsPlainNameByte, so both agree on which bytes stand for themselves; HexDigits writes every byte
 * as hex, with no '%'.
 */
#include "platform/EscapedName.h"

namespace {

const char* Digits(HexCase hexCase)
{
    return hexCase == HexCase::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
}

// Lower-case digits give -1, so UnescapeName refuses text that EscapeName wrote with
// HexCase::Lower if an escape holds a letter.
int UpperHexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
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
    // The unsigned type keeps c >> 4 within 0 to 15; a negative char would index before the digit
    // table.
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

bool UnescapeName(std::string_view text, std::string& name)
{
    name.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (IsPlainNameByte(c)) {
            name += static_cast<char>(c);
            continue;
        }
        // Both digits must exist: "%4" has size 2, so 0 + 2 >= 2 fails it.
        if (c != '%' || i + 2 >= text.size())
            return false;
        const int high = UpperHexValue(text[i + 1]);
        const int low = UpperHexValue(text[i + 2]);
        if (high < 0 || low < 0)
            return false;
        // "%2F" gives 2 * 16 + 15 = 47, the slash.
        name += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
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
