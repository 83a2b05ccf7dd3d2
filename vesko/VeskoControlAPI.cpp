/*
 * Adapts the library's public model interface to the requests the controller sends. Apart from the
 * version query, a method wraps its request in a lambda and hands it to Call when the result is
 * success or failure, or to ValueOf when it is a number. Pointer arguments are tested before that,
 * and the payloads themselves are built in VeskoRequests or the controller.
 */
#include "vesko/VeskoControlAPI.h"

#include "abi/RemoteConnectAPI.h"
#include "vesko/VeskoRequests.h"

using namespace InterfaceCall;

namespace {

// A 16-byte record of the 0x0327 shape, into the caller's record only when it all came.
template <class TRead>
bool RecordInto(DeviceRecord0327* record, TRead&& read)
{
    // Reading into a local first keeps the caller's record unchanged when the read fails.
    CMillingRemoteController::Record0327 read16;
    if (!read(&read16))
        return false;
    record->value0 = read16.value0;
    record->value1 = read16.value1;
    record->word0 = read16.word0;
    for (int i = 0; i < 3; ++i)
        record->words[i] = read16.words[i];
    return true;
}

} // namespace

const char* VeskoControlAPI::GetVersion() noexcept
{
    return REMOTE_API_VERSION;
}

bool VeskoControlAPI::Set025A(int value) noexcept
{
    return Call([value](Controller& c) { return VeskoRequests::Set025A(c, value); });
}

bool VeskoControlAPI::GetOriginPosition(int pos[6]) noexcept
{
    // A null array gives false here, before Call is reached.
    return pos && Call([pos](Controller& c) { return VeskoRequests::GetOriginPosition(c, pos); });
}

int VeskoControlAPI::Set025F(const int values[6]) noexcept
{
    // The conditional applies to the whole && expression, so a null array and a failed request
    // both give 0.
    return values && Call([values](Controller& c) { return VeskoRequests::Set025F(c, values); }) ? 1 : 0;
}

bool VeskoControlAPI::Get0265(int values[6]) noexcept
{
    return values && Call([values](Controller& c) { return VeskoRequests::Get0265(c, values); });
}

int VeskoControlAPI::Get027C() noexcept
{
    // ValueOf is used because the result is the number itself; as a bool, the failure value -1
    // would turn into true.
    return ValueOf([](Controller& c) { return VeskoRequests::Get027C(c); });
}

bool VeskoControlAPI::Set027D(int value) noexcept
{
    return Call([value](Controller& c) { return VeskoRequests::Set027D(c, value); });
}

bool VeskoControlAPI::Get0280(int* r0, int* r1, int* r2) noexcept
{
    // The request writes through all three pointers on success, so none may be null. The lambda
    // captures by reference and must therefore run before Call returns.
    return Given(r0, r1, r2) && Call([&](Controller& c) { return VeskoRequests::Get0280(c, r0, r1, r2); });
}

int VeskoControlAPI::Set0281(int r0, int r1, int r2) noexcept
{
    return Call([&](Controller& c) { return VeskoRequests::Set0281(c, r0, r1, r2); }) ? 1 : 0;
}

bool VeskoControlAPI::Get0327(DeviceRecord0327* record) noexcept
{
    // The controller has this request itself, so it is called directly; RecordInto only converts
    // its record type to the interface's.
    return record && Call([record](Controller& c) {
        return RecordInto(record, [&c](Controller::Record0327* read) { return c.Get0327(read); });
    });
}

bool VeskoControlAPI::Set0350(int a, int b, int c) noexcept
{
    // The arguments keep their order here, but SetWireRecord stores them reversed: (1, 2, 3) goes
    // out as 3 and 2 in 16 bits each, then 1 in 32 bits.
    return Call([&](Controller& controller) { return VeskoRequests::SetWireRecord(controller, 0x0350, a, b, c); });
}

bool VeskoControlAPI::Set0351(int a, int b, int c) noexcept
{
    // Same record layout as 0x0350; only the request code differs.
    return Call([&](Controller& controller) { return VeskoRequests::SetWireRecord(controller, 0x0351, a, b, c); });
}

bool VeskoControlAPI::Set0352(int a, int b, int c) noexcept
{
    return Call([&](Controller& controller) { return VeskoRequests::SetWireRecord(controller, 0x0352, a, b, c); });
}

bool VeskoControlAPI::Set3469(int flag) noexcept
{
    // Only the low byte of flag counts, so 0x100 sends 0 and 0x101 sends 1.
    return Call([flag](Controller& c) { return VeskoRequests::Set3469(c, flag); });
}

bool VeskoControlAPI::Set3501(int a, int b, int c) noexcept
{
    return Call([&](Controller& controller) { return VeskoRequests::Set3501(controller, a, b, c); });
}

int VeskoControlAPI::Get0FFE() noexcept
{
    return ValueOf([](Controller& c) { return VeskoRequests::Get0FFE(c); });
}

bool VeskoControlAPI::Set0FFD(int value, int flag) noexcept
{
    return Call([&](Controller& c) { return VeskoRequests::Set0FFD(c, value, flag); });
}

bool VeskoControlAPI::Get0FFC(DeviceRecord0327* record) noexcept
{
    // Shares RecordInto with Get0327, so here too the caller's record changes only after a full
    // read.
    return record && Call([record](Controller& c) {
        return RecordInto(record, [&c](Controller::Record0327* read) { return VeskoRequests::Get0FFC(c, read); });
    });
}

int VeskoControlAPI::Send0FFB() noexcept
{
    // The request's bool includes the wait for completion, so 1 means more than that the command
    // was sent.
    return Call([](Controller& c) { return VeskoRequests::Send0FFB(c); }) ? 1 : 0;
}

int VeskoControlAPI::Get0FFF() noexcept
{
    return ValueOf([](Controller& c) { return VeskoRequests::Get0FFF(c); });
}
