/*
 * Turns the address and identity of a USB device into one line of colon-separated text and back.
 * Parsing consumes the numbers from the left and checks each range, and what remains is the
 * serial, so text formatted from values in range reads back equal.
 */
#include "remote/UsbDevicePath.h"

#include <charconv>
#include <cstdio>
#include <string_view>
#include <utility>

namespace {

// Reads one field up to the next colon in the given base, within [low, high].
bool TakeNumber(std::string_view& text, int base, int low, int high, int& value)
{
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return false;
    const char* first = text.data();
    const char* last = first + colon;
    // from_chars takes no 0x prefix or leading blank, and end must reach the colon, so "12x:" is
    // refused.
    const auto [end, ec] = std::from_chars(first, last, value, base);
    if (ec != std::errc() || end != last || value < low || value > high)
        return false;
    text.remove_prefix(colon + 1);
    return true;
}

} // namespace

std::string FormatDevicePath(const UsbDevicePath& path)
{
    char head[64];
    std::snprintf(head, sizeof head, "%d:%d:%d:%04x:%04x:", path.busNumber, path.deviceAddress,
                  path.interfaceNumber, static_cast<unsigned>(path.vendorId), static_cast<unsigned>(path.productId));
    return head + path.serial;
}

bool ParseDevicePath(const std::string& text, UsbDevicePath& path)
{
    std::string_view rest(text);
    // Filled in first, so that a failure leaves the caller's path unchanged.
    UsbDevicePath parsed;
    int vendor = 0;
    int product = 0;
    if (!TakeNumber(rest, 10, 1, 255, parsed.busNumber) || !TakeNumber(rest, 10, 1, 127, parsed.deviceAddress) ||
        !TakeNumber(rest, 10, 0, 255, parsed.interfaceNumber) || !TakeNumber(rest, 16, 0, 0xffff, vendor) ||
        !TakeNumber(rest, 16, 0, 0xffff, product))
        return false;
    parsed.vendorId = static_cast<std::uint16_t>(vendor);
    parsed.productId = static_cast<std::uint16_t>(product);
    // Taken last and unsplit, so a serial may itself contain colons.
    parsed.serial = rest;
    path = std::move(parsed);
    return true;
}
