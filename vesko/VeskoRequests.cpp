/*
 * Encodes arguments into device payloads and decodes the replies, one function per request apart
 * from SetWireRecord, which serves several codes. The functions hold no state and work through the
 * controller passed in. Some writes pass their result through Completed, which waits for the
 * machine; the others return once the command's own result is known.
 */
#include "vesko/VeskoRequests.h"

#include "remote/RequestHelpers.h"

#include <array>
#include <cstring>

using namespace RequestHelpers;

namespace VeskoRequests {

namespace {

using Controller = CMillingRemoteController;

// Two 16-bit words and one 32-bit value: 2 + 2 + 4.
constexpr int WIRE_RECORD_BYTES = 8;

// A boolean byte decided by the argument's low byte, so that 0x100 reads as clear.
std::uint8_t LowByteFlag(int value)
{
    return BooleanByte(LowByte(value) != 0);
}

} // namespace

bool Get0280(Controller& c, int* r0, int* r1, int* r2)
{
    // Collected locally so that the three outputs are assigned together, after every ratio was
    // read.
    std::array<int, RATIO_AXES> ratios{};
    if (!ReadRatios<RATIO_AXES>(c, 0x0280, Controller::RATIO_UNIT, ratios.data()))
        return false;
    *r0 = ratios[0];
    *r1 = ratios[1];
    *r2 = ratios[2];
    return true;
}

bool Set0281(Controller& c, int r0, int r1, int r2)
{
    const int ratios[RATIO_AXES] = {r0, r1, r2};
    return WriteRatios<RATIO_AXES>(c, 0x0281, Controller::RATIO_UNIT, ratios);
}

bool Set3501(Controller& c, int a, int b, int d)
{
    // The casts keep the low 16 bits: 0x12345 becomes 0x2345 and -1 becomes 0xFFFF.
    const std::uint16_t values[3] = {static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(b),
                                     static_cast<std::uint16_t>(d)};
    return c.WriteWords(0x3501, values, 3);
}

bool Set3469(Controller& c, int value) { return SendByte(c, 0x3469, LowByteFlag(value)); }
// Clamping differs from taking the low byte: 300 sends 255, not 44.
bool Set025A(Controller& c, int value) { return SendByte(c, 0x025A, ClampedByte(value)); }
bool GetOriginPosition(Controller& c, int pos[6]) { return c.ReadDwords(0x025E, pos, Controller::AXES); }

bool Set025F(Controller& c, const int values[6])
{
    // The write is evaluated first, as an argument, so the wait can only follow it.
    return Completed(c, c.WriteDwords(0x025F, values, Controller::AXES));
}

bool Get0265(Controller& c, int values[6]) { return c.ReadDwords(0x0265, values, Controller::AXES); }
int Get027C(Controller& c) { return ReadValue(c, 0x027C); }
bool Set027D(Controller& c, int value) { return WriteDword(c, 0x027D, value); }

bool SetWireRecord(Controller& c, std::uint16_t code, int a, int b, int d)
{
    std::array<std::uint8_t, WIRE_RECORD_BYTES> record{};
    // d goes first and b second, the reverse of the parameter order. With a = 1, b = 2, d = 3 and
    // a big-endian device, the record is 00 03 00 02 00 00 00 01.
    const std::uint16_t words[2] = {c.SwapWord(static_cast<std::uint16_t>(d)),
                                    c.SwapWord(static_cast<std::uint16_t>(b))};
    const std::uint32_t dword = c.SwapDword(static_cast<std::uint32_t>(a));
    std::memcpy(record.data(), words, sizeof words);
    // The 32-bit value starts at offset 4, right after the two words; copying bytes avoids any
    // dependence on struct padding or alignment.
    std::memcpy(record.data() + sizeof words, &dword, sizeof dword);
    return c.SendCommand(code, record.data(), WIRE_RECORD_BYTES);
}

// A byte lies in 0..255, so -1 cannot be mistaken for a reply.
int Get0FFE(Controller& c) { return ReadByteValue(c, 0x0FFE); }
int Get0FFF(Controller& c) { return ReadByteValue(c, 0x0FFF); }

bool Set0FFD(Controller& c, int value, int flag)
{
    // Both arguments are cut to their low byte, but only the flag is reduced to 0 or 1: value
    // 0x1FF sends 0xFF, flag 0x100 sends 0.
    const std::uint8_t bytes[2] = {LowByte(value), LowByteFlag(flag)};
    return c.SendCommand(0x0FFD, bytes, 2);
}

// Uses the reader of request 0x0327 with another code, since both replies have the same shape.
bool Get0FFC(Controller& c, Controller::Record0327* record) { return c.ReadRecord0327(0x0FFC, record); }
bool Send0FFB(Controller& c) { return Completed(c, c.SendCommand(0x0FFB)); }

} // namespace VeskoRequests
