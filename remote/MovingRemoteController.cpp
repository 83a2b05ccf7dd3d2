/*
 * Exchanges the axis records of the machine: positions, limits, scan results, ratios and motion
 * commands. Plain six-value records go straight through ReadDwords or WriteDwords, while replies
 * that join several parts are read into a local array and then split. The motion commands share
 * SendMotion, which lays out their common record by hand because it mixes 16-bit and 32-bit
 * fields.
 */
#include "remote/MovingRemoteController.h"

#include "remote/RequestHelpers.h"

#include <array>
#include <cstring>

using namespace RequestHelpers;

namespace {

// Two 16-bit words and six 32-bit targets: 4 + 24 = 28 bytes.
constexpr int MOTION_RECORD_BYTES = 4 + 4 * CMovingRemoteController::AXES;

} // namespace

bool CMovingRemoteController::GetCurrentPosition(int pos[AXES]) { return ReadDwords(0x0251, pos, AXES); }
bool CMovingRemoteController::Get0252(int v[AXES]) { return ReadDwords(0x0252, v, AXES); }
bool CMovingRemoteController::Get0253(int v[AXES]) { return ReadDwords(0x0253, v, AXES); }
bool CMovingRemoteController::Get0284(int v[AXES]) { return ReadDwords(0x0284, v, AXES); }
bool CMovingRemoteController::Get34F6(int v[AXES]) { return ReadDwords(0x34F6, v, AXES); }
bool CMovingRemoteController::Get34F7(int v[AXES]) { return ReadDwords(0x34F7, v, AXES); }

bool CMovingRemoteController::GetLimits(int lower[AXES], int upper[AXES])
{
    // Both limits come in one reply, the six lower values first. Reading into a local leaves the
    // caller's arrays untouched on failure.
    std::array<int, 2 * AXES> values{};
    if (!ReadDwords(0x025B, values.data(), 2 * AXES))
        return false;
    std::memcpy(lower, values.data(), sizeof(int) * AXES);
    std::memcpy(upper, values.data() + AXES, sizeof(int) * AXES);
    return true;
}

bool CMovingRemoteController::GetScanResult(int* result, int v[AXES])
{
    // One result value followed by the six axes, seven values in all.
    std::array<int, 1 + AXES> values{};
    if (!ReadDwords(0x3503, values.data(), 1 + AXES))
        return false;
    *result = values[0];
    std::memcpy(v, values.data() + 1, sizeof(int) * AXES);
    return true;
}

// A ratio of 1.001 is reported as 1000, and an exact 1 as 0.
bool CMovingRemoteController::Get0280(int ratios[AXES]) { return ReadRatios<AXES>(*this, 0x0280, RATIO_UNIT, ratios); }

bool CMovingRemoteController::Set0281(const int ratios[AXES])
{
    // A deviation of 250 is sent as 1000250 / 1000000.
    return WriteRatios<AXES>(*this, 0x0281, RATIO_UNIT, ratios);
}

bool CMovingRemoteController::Set0285(const int v[AXES])
{
    return Completed(*this, WriteDwords(0x0285, v, AXES));
}

bool CMovingRemoteController::SendMotion(std::uint16_t code, const int target[AXES], int wordA, int wordB)
{
    // Words A and B occupy bytes 0 to 3 and the target of axis i starts at byte 4 + 4 * i. Fields
    // are swapped one by one at their own width, as SendCommand is given only bytes. Words keep
    // just their low 16 bits, so a speed of 65536 travels as 0; negative targets keep their two's
    // complement bits.
    std::array<std::uint8_t, MOTION_RECORD_BYTES> record{};
    const std::uint16_t words[2] = {SwapWord(static_cast<std::uint16_t>(wordA)),
                                    SwapWord(static_cast<std::uint16_t>(wordB))};
    std::memcpy(record.data(), words, sizeof words);
    for (int i = 0; i < AXES; ++i)
    {
        const std::uint32_t value = SwapDword(static_cast<std::uint32_t>(target[i]));
        std::memcpy(record.data() + sizeof words + 4 * i, &value, sizeof value);
    }
    return SendCommand(code, record.data(), MOTION_RECORD_BYTES);
}

// These motion commands use one word, so word B is sent as 0. Their result is that of SendCommand,
// without Completed.
bool CMovingRemoteController::Set0260(const int v[AXES], int word) { return SendMotion(0x0260, v, word, 0); }
bool CMovingRemoteController::Set0262(const int v[AXES], int word) { return SendMotion(0x0262, v, word, 0); }
bool CMovingRemoteController::Move(const int target[AXES], int speed) { return SendMotion(0x0263, target, speed, 0); }

bool CMovingRemoteController::Scan(const int target[AXES], int speed1, int speed2)
{
    return SendMotion(0x0264, target, speed1, speed2);
}

bool CMovingRemoteController::Send3A10() { return SendCommand(0x3A10); }
int CMovingRemoteController::Get3A11() { return ReadValue(*this, 0x3A11); }
bool CMovingRemoteController::Set3A12(int value) { return Completed(*this, WriteDword(*this, 0x3A12, value)); }
bool CMovingRemoteController::Get3504(std::uint8_t* value) { return ReadByte(*this, 0x3504, value); }
bool CMovingRemoteController::Set3505(int value) { return SendByte(*this, 0x3505, LowByte(value)); }

bool CMovingRemoteController::Get3506(bool* value)
{
    std::uint8_t byte = 0;
    if (!ReadByte(*this, 0x3506, &byte))
        return false;
    *value = byte != 0;
    return true;
}

bool CMovingRemoteController::Set3507(bool value) { return SendByte(*this, 0x3507, BooleanByte(value)); }

bool CMovingRemoteController::Set3500(int a)
{
    // WriteWords takes an array, so the single value needs a local whose address can be passed.
    const std::uint16_t value = static_cast<std::uint16_t>(a);
    return WriteWords(0x3500, &value, 1);
}

bool CMovingRemoteController::Set3501(int a, int b)
{
    const std::uint16_t values[2] = {static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(b)};
    return WriteWords(0x3501, values, 2);
}
