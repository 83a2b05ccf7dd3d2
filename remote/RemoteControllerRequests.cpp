// General device requests of every controller.

#include "remote/RemoteController.h"

#include "remote/PortLock.h"
#include "remote/RequestHelpers.h"

#include <array>
#include <cstring>

using namespace RequestHelpers;

namespace {

// FamilyCode adds the index to 0x0101, so 254 gives 0x01FF, the last code before the 0x0200 of
// GetString0200.
constexpr int STRING_INDEX_LAST = 254;
constexpr int SET_0290_VALUES = 12;
constexpr int GET_0248_BYTES = 8;

} // namespace

bool CRemoteController::GetString0101(std::string& text, int n)
{
    // The range test runs first, so an index such as -1 or 255 sends nothing and leaves the text
    // as it was.
    return InRange(n, 0, STRING_INDEX_LAST) && ReadString(FamilyCode(0x0101, n), text);
}

bool CRemoteController::GetString0200(std::string& text) { return ReadString(0x0200, text); }
bool CRemoteController::GetString0202(std::string& text) { return ReadString(0x0202, text); }
bool CRemoteController::GetString0211(std::string& text) { return ReadString(0x0211, text); }

bool CRemoteController::Get0207(int* value) { return ReadDword(*this, 0x0207, value); }
bool CRemoteController::Get0230(int* value) { return ReadDword(*this, 0x0230, value); }
bool CRemoteController::Get023A(int* value) { return ReadDword(*this, 0x023A, value); }

// These return the value itself, so a device value of -1 cannot be told from a failed read.
int CRemoteController::Get02A3() { return ReadValue(*this, 0x02A3); }
int CRemoteController::Get02A4() { return ReadValue(*this, 0x02A4); }
int CRemoteController::Get02A5() { return ReadValue(*this, 0x02A5); }

bool CRemoteController::Get0248(int* a, int* b)
{
    std::array<std::int32_t, 2> values{};
    {
        // The inner scope ends the lock's life before the conversion below, which touches only
        // local data.
        CPortLock lock(m_pPort, LOCK_TIMEOUT_MS);
        // An answer of any length but eight bytes fails as a whole, and the outputs are not
        // written.
        if (!lock.IsLocked() || m_pPort->ControlIn(0x0248, values.data(), GET_0248_BYTES) != GET_0248_BYTES)
            return false;
    }
    SwapDwords(values.data(), 2);
    Scatter(values, a, b);
    return true;
}

bool CRemoteController::Get02C3(std::uint16_t* a, std::uint16_t* b)
{
    return ReadInto<std::uint16_t>(*this, 0x02C3, a, b);
}

bool CRemoteController::Get02C8(std::uint16_t* a, std::uint16_t* b)
{
    return ReadInto<std::uint16_t>(*this, 0x02C8, a, b);
}

bool CRemoteController::Set023F(int value) { return WriteDword(*this, 0x023F, value); }
bool CRemoteController::Set0240(int value) { return WriteDword(*this, 0x0240, value); }
bool CRemoteController::Set0241(int value) { return WriteDword(*this, 0x0241, value); }
bool CRemoteController::Set0275(int value) { return WriteDword(*this, 0x0275, value); }

// The two setters treat values outside a byte differently: 300 goes out as 255 here but as 44 (300
// & 0xFF) in Set029A, and -1 goes out as 0 here but as 255 there.
bool CRemoteController::Set0258(int value) { return SendByte(*this, 0x0258, ClampedByte(value)); }
bool CRemoteController::Set029A(int value) { return SendByte(*this, 0x029A, LowByte(value)); }

// The flag travels as the choice between two codes, with no payload.
bool CRemoteController::Send0270(bool flag) { return SendCommand(flag ? 0x0270 : 0x0271); }
bool CRemoteController::Send0272() { return SendCommand(0x0272); }
bool CRemoteController::Send0273() { return SendCommand(0x0273); }
bool CRemoteController::Send0274() { return SendCommand(0x0274); }
bool CRemoteController::Send029B() { return SendCommand(0x029B); }
bool CRemoteController::Send02C4() { return SendCommand(0x02C4); }
bool CRemoteController::Send02E6() { return SendCommand(0x02E6); }

bool CRemoteController::Send0276Value2() { return SendByte(*this, 0x0276, 2); }
bool CRemoteController::Send0276Value3() { return SendByte(*this, 0x0276, 3); }
bool CRemoteController::Send0276Value255() { return SendByte(*this, 0x0276, 255); }

bool CRemoteController::Set0279(int value)
{
    // The payload is built in the controller's own buffer, so its room must be secured before the
    // copy below.
    if (!ReserveBuffer(sizeof value))
        return false;
    const std::uint32_t wire = SwapDword(static_cast<std::uint32_t>(value));
    std::memcpy(m_pBuffer.get(), &wire, sizeof wire);
    return SendRequest(0x0279, m_pBuffer.get(), sizeof wire);
}

bool CRemoteController::Set0290(int a, int b, int c)
{
    // Only the first three values carry anything; the rest of the record is sent as zeros.
    const std::array<std::int32_t, SET_0290_VALUES> values{a, b, c};
    return WriteDwords(0x0290, values.data(), SET_0290_VALUES);
}

// Appends to what the caller's string already holds instead of replacing it. The answer is
// collected in a local string first, so a failed request adds nothing, not even a partial text.
bool CRemoteController::GetString02C0(std::string& bytes)
{
    std::string text;
    if (!RequestBulkText(0x02C0, text))
        return false;
    bytes += text;
    return true;
}
