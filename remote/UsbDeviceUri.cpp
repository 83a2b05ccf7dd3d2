/*
 * Splits a USB device URI into make, model and an optional serial and interface, and compares the
 * parsed names with a manufacturer and product string. ParseUsbDeviceUri cuts the text at its
 * delimiters first and decodes the pieces afterwards, so an escaped delimiter stays data. A
 * malformed piece fails the whole parse and leaves the caller's result as it was.
 * NamesMakeAndModel ignores ASCII case.
 */
#include "remote/UsbDeviceUri.h"

#include <charconv>
#include <string_view>
#include <utility>

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Decodes %XX escapes. Control characters, decoded or raw, are refused: a NUL would cut the text
// short wherever it is later used as a C string.
bool PercentDecode(std::string_view text, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '%') {
            // Both digits must be there, so "%2" at the end is refused. "%2F" gives 2 * 16 + 15 =
            // 47, a slash.
            if (i + 2 >= text.size())
                return false;
            const int hi = HexDigit(text[i + 1]);
            const int lo = HexDigit(text[i + 2]);
            if (hi < 0 || lo < 0)
                return false;
            c = static_cast<unsigned char>(hi * 16 + lo);
            i += 2;
        }
        if (c < 0x20 || c == 0x7f)
            return false;
        out.push_back(static_cast<char>(c));
    }
    return true;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

bool ParseQuery(std::string_view query, UsbDeviceUri& result)
{
    bool haveSerial = false;
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        // A trailing '&' leaves nothing more to read and is accepted, while a doubled one makes an
        // empty pair that fails for want of '='.
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        const std::size_t eq = pair.find('=');
        if (eq == std::string_view::npos)
            return false;
        const std::string_view key = pair.substr(0, eq);
        std::string value;
        // Decoded before the key is looked at, so a bad escape fails the parse even in a parameter
        // that is otherwise ignored.
        if (!PercentDecode(pair.substr(eq + 1), value))
            return false;
        if (key == "serial") {
            if (haveSerial || value.empty())
                return false;
            result.serial = value;
            haveSerial = true;
        } else if (key == "interface") {
            // Doubles as the test for a repeated parameter, and relies on interfaceNumber being
            // negative until one sets it.
            if (result.interfaceNumber >= 0)
                return false;
            int n = -1;
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
            // An empty value or trailing text such as "1x" is refused, as is a number above 255.
            if (ec != std::errc() || end != value.data() + value.size() || n < 0 || n > 255)
                return false;
            result.interfaceNumber = n;
        }
        // Other parameters say nothing about which device it is.
    }
    return true;
}

} // namespace

bool ParseUsbDeviceUri(const std::string& uri, UsbDeviceUri& result)
{
    constexpr std::string_view kScheme = "usb://";
    std::string_view rest(uri);
    // A fragment has no meaning for a device and would hide what follows it.
    if (rest.size() < kScheme.size() || !EqualsIgnoringCase(rest.substr(0, kScheme.size()), kScheme) ||
        rest.find('#') != std::string_view::npos)
        return false;
    rest.remove_prefix(kScheme.size());

    UsbDeviceUri parsed;
    const std::size_t question = rest.find('?');
    // The query is cut off first, so a slash inside it cannot pass for the one between make and
    // model.
    const std::string_view location = rest.substr(0, question);
    if (question != std::string_view::npos && !ParseQuery(rest.substr(question + 1), parsed))
        return false;
    const std::size_t slash = location.find('/');
    if (slash == std::string_view::npos)
        return false;
    // The model is everything after the make, so an encoded or plain slash stays part of it.
    if (!PercentDecode(location.substr(0, slash), parsed.make) ||
        !PercentDecode(location.substr(slash + 1), parsed.model) || parsed.make.empty() || parsed.model.empty())
        return false;
    result = std::move(parsed);
    return true;
}

bool NamesMakeAndModel(const UsbDeviceUri& uri, const std::string& manufacturer, const std::string& product)
{
    if (uri.make.empty() || !EqualsIgnoringCase(uri.make, manufacturer))
        return false;
    if (EqualsIgnoringCase(uri.model, product))
        return true;
    // A product string may repeat the manufacturer: with "Foo" and "Foo 10", the model "10"
    // matches. The size test requires at least one character after the space and keeps the index
    // in range.
    const std::string_view p(product);
    return p.size() > manufacturer.size() + 1 && EqualsIgnoringCase(p.substr(0, manufacturer.size()), manufacturer) &&
           p[manufacturer.size()] == ' ' && EqualsIgnoringCase(p.substr(manufacturer.size() + 1), uri.model);
}
