#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// A machine that answers the device protocol's vendor requests by their 16-bit request code, so one
// scripted machine can sit behind a port, the fake USB transport or the simulator peer alike.
class IVendorDevice
{
public:
    virtual ~IVendorDevice() = default;

    // A vendor OUT request and its data; false when the machine refuses the transfer.
    virtual bool VendorOut(std::uint16_t code, const std::vector<unsigned char>& data) = 0;
    // A vendor IN request for at most `length` bytes: the bytes, nothing when the transfer fails.
    virtual std::optional<std::vector<unsigned char>> VendorIn(std::uint16_t code, std::uint16_t length) = 0;
};
