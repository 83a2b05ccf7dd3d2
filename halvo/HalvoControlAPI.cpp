/*
 * Drives one milling controller through plain ints, pointers and flags. Apart from GetVersion, a
 * method hands a lambda to Call, Run, Text or Correct, and the work on the device happens inside
 * that lambda. Required pointers and counts are tested before it, so a refused argument causes no
 * request. Some lambdas use a controller method made for the request; others send a request code
 * through generic reads and writes, many of them wrapped in the helpers at the top. The reading
 * helpers fill a local first and copy to the caller only on success.
 */
#include "halvo/HalvoControlAPI.h"

#include "halvo/CorrectionControl.h"
#include "halvo/CorrectionResult.h"
#include "remote/RequestHelpers.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

using namespace InterfaceCall;
using namespace RequestHelpers;

using Controller = CMillingRemoteController;

namespace {

// Length of the per-axis arrays. Set3FD6 gives six initialisers to an array of this size, so a
// smaller value would not compile there.
constexpr int AXES = Controller::AXES;
// The status block counted in four-byte ints. GetStatusBlock writes this many to the caller, so it
// has to agree with the 14 in that method's parameter; the compiler does not compare them, because
// an array parameter is only a pointer.
constexpr int STATUS_BLOCK_VALUES = Controller::STATUS_BLOCK_BYTES / 4;
// A device that answers the status block with its status words only.
constexpr int STATUS_WORDS_BYTES = CRemoteController::STATUS_BYTES;
// Both the largest count Get3008 accepts and the number of ints it writes to the caller.
constexpr int REQUEST_3008_VALUES = 4;

// `count` values of request `code`, into `values` only when all came.
bool ReadValues(Controller& c, std::uint16_t code, int* values, int count)
{
    // Precondition: count is at most 2 * AXES, the size of this buffer. The callers here ask for 3
    // or AXES values.
    std::array<int, 2 * AXES> read{};
    if (!c.ReadDwords(code, read.data(), count))
        return false;
    std::copy_n(read.begin(), count, values);
    return true;
}

bool WriteCompleted(Controller& c, std::uint16_t code, const int* values, int count)
{
    // WriteDwords runs first, as an argument, and Completed then turns its result into the one
    // returned. A write sent directly with WriteDwords would skip that second step.
    return Completed(c, c.WriteDwords(code, values, count));
}

bool WriteValueCompleted(Controller& c, std::uint16_t code, int value)
{
    // The single-value form of WriteCompleted, ending in the same Completed step.
    return Completed(c, WriteDword(c, code, value));
}

// Two triples of values, first then second, in one request of six.
bool ReadTriples(Controller& c, std::uint16_t code, int first[3], int second[3])
{
    // Because one request carries both triples, either both are filled or neither is: a reply of 1
    // 2 3 4 5 6 gives first = 1 2 3 and second = 4 5 6.
    std::array<int, 6> values{};
    if (!c.ReadDwords(code, values.data(), 6))
        return false;
    std::copy_n(values.begin(), 3, first);
    std::copy_n(values.begin() + 3, 3, second);
    return true;
}

bool WriteTriples(Controller& c, std::uint16_t code, const int first[3], const int second[3])
{
    // Uses the layout ReadTriples expects, first at positions 0 to 2 and second at 3 to 5, so the
    // two helpers must be changed together.
    std::array<int, 6> values{};
    std::copy_n(first, 3, values.begin());
    std::copy_n(second, 3, values.begin() + 3);
    return WriteCompleted(c, code, values.data(), 6);
}

bool ReadThree(Controller& c, std::uint16_t code, int* a, int* b, int* d)
{
    // The targets may be three unrelated variables, so the values arrive in a local array and are
    // handed out one by one; a failed read changes none of them. The last pointer is d because c
    // is already the controller.
    std::array<int, 3> values{};
    if (!c.ReadDwords(code, values.data(), 3))
        return false;
    *a = values[0];
    *b = values[1];
    *d = values[2];
    return true;
}

bool WriteThreeCompleted(Controller& c, std::uint16_t code, int a, int b, int d)
{
    const int values[3] = {a, b, d};
    return WriteCompleted(c, code, values, 3);
}


// A byte that `read(&byte)` takes, zero-extended into `value` when it came.
template <class TRead>
bool ByteInto(int* value, TRead&& read)
{
    // The widening has no sign: a byte of 0xFF becomes 255, not -1. Get3100 depends on this to
    // keep -1 free for failure.
    std::uint8_t byte = 0;
    if (!read(&byte))
        return false;
    *value = byte;
    return true;
}

// Two 16-bit values that `read(&first, &second)` takes, into `a` and `b` when they came.
template <class TRead>
bool WordPairInto(short* a, short* b, TRead&& read)
{
    // The bits are kept while the type changes from unsigned to signed, so 0xFFFF reaches the
    // caller as -1 and 0x8000 as -32768.
    std::uint16_t first = 0, second = 0;
    if (!read(&first, &second))
        return false;
    *a = static_cast<short>(first);
    *b = static_cast<short>(second);
    return true;
}

std::uint8_t FlagByte(int flag)
{
    // Tests the whole int, unlike IsSet: 256 counts as set here, while its low byte alone is 0.
    // The two are not interchangeable.
    return BooleanByte(flag != 0);
}

// The bit tables pass on the first column of each row, one byte 0 or 1 through each row pointer.
template <class TRead>
bool FirstColumns(char** rows, int count, TRead&& read)
{
    Controller::BitTable table;
    if (!read(table))
        return false;
    // The smaller size bounds the loop. With 10 table rows and a count of 4, four pointers are
    // used; with 3 table rows, the fourth pointer's byte keeps its old value. The cast needs a
    // count that is not negative, which RowsGiven has established before this runs.
    const std::size_t filled = std::min(table.size(), static_cast<std::size_t>(count));
    // A table row without columns yields 0. The emptiness test has to stay in front of
    // table[i][0], which would otherwise read past the end of such a row.
    for (std::size_t i = 0; i < filled; ++i)
        *rows[i] = !table[i].empty() && table[i][0] ? 1 : 0;
    return true;
}

// A flag argument of the corrections counts by its low byte.
bool IsSet(int flag)
{
    // The upper bytes of the int are ignored: 0x100 is clear and 0x101 is set.
    return LowByte(flag) != 0;
}

bool RowsGiven(char** rows, int count)
{
    // The order matters: rows and count are tested before rows + count is formed. A count of 0
    // passes, and the table is then read without writing to any row. Each pointer is tested
    // because FirstColumns writes through them without looking.
    return rows && count >= 0 && std::all_of(rows, rows + count, [](const char* row) { return row != nullptr; });
}

// The work offset number of record types 3 to 8 (types 1 and 2 are the origin and the external
// offset); any other type names no record.
constexpr int RECORD_TYPE_ORIGIN = 1, RECORD_TYPE_EXTERNAL = 2;
constexpr int RECORD_TYPE_WORK_FIRST = 3, RECORD_TYPE_WORK_LAST = 8;
// The shift from a record type to a work offset number: type 3 becomes WORK_OFFSET_FIRST and type
// 8 becomes WORK_OFFSET_FIRST + 5. It holds only for types within the range above, so callers test
// the range first.
constexpr int WORK_OFFSET_OF_TYPE = Controller::WORK_OFFSET_FIRST - RECORD_TYPE_WORK_FIRST;

} // namespace

const char* HalvoControlAPI::GetVersion() noexcept
{
    return HALVO_API_VERSION;
}

bool HalvoControlAPI::SendFile(const char* path, const char* docName) noexcept
{
    // Only path is required here; docName goes on to SendFile as given. The && ends the method
    // with false before Call when path is null.
    return path && Call([&](Controller& c) { return c.SendFile(path, docName); });
}

bool HalvoControlAPI::WriteRaw(const void* data, int len) noexcept
{
    // A length of 0 is passed on, but data must be non-null even then.
    return data && len >= 0 && Call([&](Controller& c) { return c.WriteRaw(data, len); });
}

bool HalvoControlAPI::Send0004() noexcept
{
    return Call([](Controller& c) { return c.Send0004(); });
}

bool HalvoControlAPI::GetStatusBlock(int block[14]) noexcept
{
    return block && Call([block](Controller& c) {
        std::array<int, STATUS_BLOCK_VALUES> read{};
        // The number of bytes received decides the outcome. A full block is copied as it came, the
        // status words alone lead to the substitute block below, and any other length is a failure
        // that leaves the caller's block untouched. Reading into a local is what makes the last
        // case possible.
        const int received = c.GetStatusBlock(read.data(), Controller::STATUS_BLOCK_BYTES);
        if (received == Controller::STATUS_BLOCK_BYTES)
        {
            std::copy(read.begin(), read.end(), block);
            return true;
        }
        if (received != STATUS_WORDS_BYTES)
            return false;
        // A block of the status words alone is reported with both words marked unread.
        std::fill_n(block, STATUS_BLOCK_VALUES, 0);
        block[0] = block[1] = -1;
        return true;
    });
}

bool HalvoControlAPI::Get0248(int* a, int* b) noexcept
{
    // Capturing by reference is enough here and in the methods below: Call returns the lambda's
    // answer, so the lambda has run before the parameters go out of scope.
    return Given(a, b) && Call([&](Controller& c) { return c.Get0248(a, b); });
}

bool HalvoControlAPI::GetCurrentPosition(int pos[6]) noexcept
{
    return pos && Call([pos](Controller& c) { return c.GetCurrentPosition(pos); });
}

bool HalvoControlAPI::Get0252(int values[6]) noexcept
{
    return values && Call([values](Controller& c) { return c.Get0252(values); });
}

bool HalvoControlAPI::Get0253(int values[6]) noexcept
{
    return values && Call([values](Controller& c) { return c.Get0253(values); });
}

bool HalvoControlAPI::Set0258(int value) noexcept
{
    return Call([value](Controller& c) { return c.Set0258(value); });
}

bool HalvoControlAPI::GetLimits(int lower[6], int upper[6]) noexcept
{
    return Given(lower, upper) && Call([&](Controller& c) { return c.GetLimits(lower, upper); });
}

bool HalvoControlAPI::Get34F6(int values[6]) noexcept
{
    return values && Call([values](Controller& c) { return c.Get34F6(values); });
}

bool HalvoControlAPI::Get34F7(int values[6]) noexcept
{
    return values && Call([values](Controller& c) { return c.Get34F7(values); });
}

bool HalvoControlAPI::Set0260(const int values[6], int word) noexcept
{
    return values && Call([&](Controller& c) { return c.Set0260(values, word); });
}

bool HalvoControlAPI::Set0262(const int values[6], int word) noexcept
{
    return values && Call([&](Controller& c) { return c.Set0262(values, word); });
}

bool HalvoControlAPI::Move(const int target[6], int speed) noexcept
{
    return target && Call([&](Controller& c) { return c.Move(target, speed); });
}

bool HalvoControlAPI::Scan(const int target[6], int speed1, int speed2) noexcept
{
    return target && Call([&](Controller& c) { return c.Scan(target, speed1, speed2); });
}

bool HalvoControlAPI::GetScanResult(int* result, int values[6]) noexcept
{
    return Given(result, values) && Call([&](Controller& c) { return c.GetScanResult(result, values); });
}

bool HalvoControlAPI::Send0291() noexcept
{
    // The request carries a single data byte, 0, and the result is the one SendByte gives.
    return Call([](Controller& c) { return SendByte(c, 0x0291, 0); });
}

bool HalvoControlAPI::Send3A10() noexcept
{
    return Call([](Controller& c) { return c.Send3A10(); });
}

bool HalvoControlAPI::Send0270(int flag) noexcept
{
    // Counts by the low byte, as the flags of the corrections do, so 256 means false. Set3681 and
    // Set3507 test the whole int instead.
    return Call([flag](Controller& c) { return c.Send0270(LowByte(flag) != 0); });
}

bool HalvoControlAPI::Send0272() noexcept
{
    return Call([](Controller& c) { return c.Send0272(); });
}

bool HalvoControlAPI::Send0273() noexcept
{
    return Call([](Controller& c) { return c.Send0273(); });
}

bool HalvoControlAPI::Send0276Value2() noexcept
{
    return Call([](Controller& c) { return c.Send0276Value2(); });
}

bool HalvoControlAPI::Send0276Value3() noexcept
{
    return Call([](Controller& c) { return c.Send0276Value3(); });
}

bool HalvoControlAPI::Send0276Value255() noexcept
{
    return Call([](Controller& c) { return c.Send0276Value255(); });
}

bool HalvoControlAPI::Send0279() noexcept
{
    // A fixed use of Set0279: the value 0 is chosen here and the caller has no say in it.
    return Call([](Controller& c) { return c.Set0279(0); });
}

// The correction's own kind decides its log texts and the flag it writes; the caller's `kind` cannot
// change what a run claims to have corrected.
int HalvoControlAPI::ExecuteMagazineCorrection(const char* iniPath, const char* logPath, int /*kind*/,
                                               CorrectionCallback callback, std::intptr_t userData,
                                               int clearMagazineData) noexcept
{
    // Correct supplies the CorrectionControl, and the int that the run returns becomes the result.
    // The paths, the callback and userData are handed on as given, without a test here, while the
    // flag is reduced to a bool on the way.
    return Correct([&](CorrectionControl& run) {
        return run.ExecuteMagazineCorrection(iniPath, logPath, callback, userData, IsSet(clearMagazineData));
    });
}

int HalvoControlAPI::ExecuteRotaryAxisCorrection(const char* iniPath, const char* logPath, int /*kind*/,
                                                 CorrectionCallback callback, std::intptr_t userData, int setOriginY,
                                                 int resetOriginA, int clearRotaryData) noexcept
{
    return Correct([&](CorrectionControl& run) {
        // The three flags become neighbouring bools, so a swapped pair would still compile; keep
        // them in the order setOriginY, resetOriginA, clearRotaryData.
        return run.ExecuteRotaryAxisCorrection(iniPath, logPath, callback, userData, IsSet(setOriginY),
                                               IsSet(resetOriginA), IsSet(clearRotaryData));
    });
}

int HalvoControlAPI::ExecuteTotalCorrection(const char* iniPath, const char* logPath, int /*kind*/,
                                            CorrectionCallback callback, std::intptr_t userData, int setOriginY,
                                            int resetOriginA, int clearMagazineData, int clearRotaryData) noexcept
{
    return Correct([&](CorrectionControl& run) {
        // Four bools in a row here: the two origin flags come first, then clearMagazineData, then
        // clearRotaryData. The compiler accepts them in any order, so a change to the parameters
        // has to be made on both sides with care.
        return run.ExecuteTotalCorrection(iniPath, logPath, callback, userData, IsSet(setOriginY), IsSet(resetOriginA),
                                          IsSet(clearMagazineData), IsSet(clearRotaryData));
    });
}

bool HalvoControlAPI::Get0280(int ratios[6]) noexcept
{
    return ratios && Call([ratios](Controller& c) { return c.Get0280(ratios); });
}

bool HalvoControlAPI::Set0281(const int ratios[6]) noexcept
{
    return ratios && Call([ratios](Controller& c) { return c.Set0281(ratios); });
}

bool HalvoControlAPI::Get0284(int values[6]) noexcept
{
    return values && Call([values](Controller& c) { return c.Get0284(values); });
}

bool HalvoControlAPI::Set0285(const int values[6]) noexcept
{
    return values && Call([values](Controller& c) { return c.Set0285(values); });
}

bool HalvoControlAPI::Send3FFF() noexcept
{
    return Call([](Controller& c) { return c.SendCommand(0x3FFF); });
}

bool HalvoControlAPI::Get3FFE(int values[3]) noexcept
{
    // The count must equal the array size in the signature. Nothing else ties the two together,
    // and a larger count would write past the caller's array.
    return values && Call([values](Controller& c) { return ReadValues(c, 0x3FFE, values, 3); });
}

bool HalvoControlAPI::Get3FD5(int values[6]) noexcept
{
    return values && Call([values](Controller& c) { return ReadValues(c, 0x3FD5, values, AXES); });
}

bool HalvoControlAPI::Set3FD6(int v0, int v1, int v2, int v3, int v4, int v5) noexcept
{
    return Call([&](Controller& c) {
        // WriteCompleted needs contiguous values, so the six arguments are packed here, v0 first.
        // The array lives in the lambda and outlasts the write.
        const int values[AXES] = {v0, v1, v2, v3, v4, v5};
        return WriteCompleted(c, 0x3FD6, values, AXES);
    });
}

bool HalvoControlAPI::Get3FF8(int first[3], int second[3]) noexcept
{
    // Four pairs of methods follow this pattern and differ only in the request code; each setter's
    // code is one above that of its getter, as with 0x3FF8 and 0x3FF9.
    return Given(first, second) && Call([&](Controller& c) { return ReadTriples(c, 0x3FF8, first, second); });
}

bool HalvoControlAPI::Set3FF9(const int first[3], const int second[3]) noexcept
{
    return Given(first, second) && Call([&](Controller& c) { return WriteTriples(c, 0x3FF9, first, second); });
}

bool HalvoControlAPI::Get3FF6(int first[3], int second[3]) noexcept
{
    return Given(first, second) && Call([&](Controller& c) { return ReadTriples(c, 0x3FF6, first, second); });
}

bool HalvoControlAPI::Set3FF7(const int first[3], const int second[3]) noexcept
{
    return Given(first, second) && Call([&](Controller& c) { return WriteTriples(c, 0x3FF7, first, second); });
}

bool HalvoControlAPI::Get3FFC(int first[3], int second[3]) noexcept
{
    return Given(first, second) && Call([&](Controller& c) { return ReadTriples(c, 0x3FFC, first, second); });
}

bool HalvoControlAPI::Set3FFD(const int first[3], const int second[3]) noexcept
{
    return Given(first, second) && Call([&](Controller& c) { return WriteTriples(c, 0x3FFD, first, second); });
}

bool HalvoControlAPI::Get3FFA(int first[3], int second[3]) noexcept
{
    return Given(first, second) && Call([&](Controller& c) { return ReadTriples(c, 0x3FFA, first, second); });
}

bool HalvoControlAPI::Set3FFB(const int first[3], const int second[3]) noexcept
{
    return Given(first, second) && Call([&](Controller& c) { return WriteTriples(c, 0x3FFB, first, second); });
}

bool HalvoControlAPI::Get3FF2(int* a, int* b, int* c) noexcept
{
    // The controller parameter is spelled out because c is one of the output pointers here. Naming
    // it c, as elsewhere, would hide that pointer.
    return Given(a, b, c) && Call([&](Controller& controller) { return ReadThree(controller, 0x3FF2, a, b, c); });
}

bool HalvoControlAPI::Set3FF3(int a, int b, int c) noexcept
{
    return Call([&](Controller& controller) { return WriteThreeCompleted(controller, 0x3FF3, a, b, c); });
}

bool HalvoControlAPI::Get3FF4(int* a, int* b, int* c) noexcept
{
    return Given(a, b, c) && Call([&](Controller& controller) { return ReadThree(controller, 0x3FF4, a, b, c); });
}

bool HalvoControlAPI::Set3FF5(int a, int b, int c) noexcept
{
    return Call([&](Controller& controller) { return WriteThreeCompleted(controller, 0x3FF5, a, b, c); });
}

bool HalvoControlAPI::Get3FF0(int* value) noexcept
{
    // ReadDword gets the caller's pointer directly, with no local in between, so what value holds
    // after a failed read is decided by ReadDword and not here.
    return value && Call([value](Controller& c) { return ReadDword(c, 0x3FF0, value); });
}

bool HalvoControlAPI::Set3FF1(int value) noexcept
{
    return Call([value](Controller& c) { return WriteValueCompleted(c, 0x3FF1, value); });
}

bool HalvoControlAPI::Get3FEE(int* value) noexcept
{
    return value && Call([value](Controller& c) { return ReadDword(c, 0x3FEE, value); });
}

bool HalvoControlAPI::Set3FEF(int value) noexcept
{
    return Call([value](Controller& c) { return WriteValueCompleted(c, 0x3FEF, value); });
}

bool HalvoControlAPI::Get3FE6(int* value) noexcept
{
    return value && Call([value](Controller& c) { return ReadDword(c, 0x3FE6, value); });
}

bool HalvoControlAPI::Set3FE7(int value) noexcept
{
    return Call([value](Controller& c) { return WriteValueCompleted(c, 0x3FE7, value); });
}

bool HalvoControlAPI::Get3FE9(int* value) noexcept
{
    return value && Call([value](Controller& c) { return ReadDword(c, 0x3FE9, value); });
}

bool HalvoControlAPI::Set3FE8(int value) noexcept
{
    // In this pair the setter has the lower code, 0x3FE8, and the getter the higher, 0x3FE9. The
    // single-value pairs above have it the other way round, so the code cannot be derived by
    // adding one.
    return Call([value](Controller& c) { return WriteValueCompleted(c, 0x3FE8, value); });
}

bool HalvoControlAPI::Get3FE3(int values[3]) noexcept
{
    return values && Call([values](Controller& c) { return ReadValues(c, 0x3FE3, values, 3); });
}

bool HalvoControlAPI::Set3FE4(const int values[3]) noexcept
{
    return values && Call([values](Controller& c) { return WriteCompleted(c, 0x3FE4, values, 3); });
}

bool HalvoControlAPI::Send3FE2() noexcept
{
    // Sends the bare request code and returns what SendCommand returns; the Completed step of the
    // write helpers is not part of this path.
    return Call([](Controller& c) { return c.SendCommand(0x3FE2); });
}

bool HalvoControlAPI::Get3FE1(int values[3]) noexcept
{
    return values && Call([values](Controller& c) { return ReadValues(c, 0x3FE1, values, 3); });
}

int HalvoControlAPI::Get3A11() noexcept
{
    // The value itself is the return value, which leaves no separate bool for success. The getters
    // that go through Run all pass it the same -1, and callers can treat them alike as long as
    // that stays so.
    return Run(m_controller, -1, [](Controller& c) { return c.Get3A11(); });
}

bool HalvoControlAPI::Set3A12(int value) noexcept
{
    return Call([value](Controller& c) { return c.Set3A12(value); });
}

bool HalvoControlAPI::Set029A(int value) noexcept
{
    return Call([value](Controller& c) { return c.Set029A(value); });
}

bool HalvoControlAPI::Send029B() noexcept
{
    return Call([](Controller& c) { return c.Send029B(); });
}

int HalvoControlAPI::GetString02C0(char* buf, int len) noexcept
{
    // The bytes as received; the text-buffer rule adds back their closing NUL.
    return Text(m_controller, buf, len, [](Controller& c, std::string& text) {
        if (!c.GetString02C0(text))
            return false;
        // At most one closing NUL is dropped: "AB" followed by one NUL becomes "AB", and with two
        // NULs one of them stays. The test for an empty text comes first because back() needs at
        // least one character.
        if (!text.empty() && text.back() == '\0')
            text.pop_back();
        return true;
    });
}

bool HalvoControlAPI::Get02C3(short* a, short* b) noexcept
{
    return Given(a, b) && Call([&](Controller& c) {
        // The controller fills std::uint16_t values and the caller holds shorts. The inner lambda
        // joins the two, and neither a nor b is written unless the read succeeded.
        return WordPairInto(a, b, [&c](std::uint16_t* x, std::uint16_t* y) { return c.Get02C3(x, y); });
    });
}

bool HalvoControlAPI::Send02C4() noexcept
{
    return Call([](Controller& c) { return c.Send02C4(); });
}

bool HalvoControlAPI::Get02C8(short* a, short* b) noexcept
{
    return Given(a, b) && Call([&](Controller& c) {
        return WordPairInto(a, b, [&c](std::uint16_t* x, std::uint16_t* y) { return c.Get02C8(x, y); });
    });
}

bool HalvoControlAPI::Get0327(int* value) noexcept
{
    return value && Call([value](Controller& c) {
        // The whole record has to be read although only value1 is passed on; its other contents
        // are dropped. On failure value is left as it was.
        Controller::Record0327 record;
        if (!c.Get0327(&record))
            return false;
        *value = record.value1;
        return true;
    });
}

bool HalvoControlAPI::Send0337() noexcept
{
    return Call([](Controller& c) { return c.Send0337(); });
}

int HalvoControlAPI::Get3000() noexcept
{
    return Run(m_controller, -1, [](Controller& c) { return c.Get3000(); });
}

int HalvoControlAPI::Get3001() noexcept
{
    return Run(m_controller, -1, [](Controller& c) { return c.Get3001(); });
}

bool HalvoControlAPI::Set3002(int value) noexcept
{
    return Call([value](Controller& c) { return c.Set3002(value); });
}

bool HalvoControlAPI::Get3003(int* a, int* b) noexcept
{
    return Given(a, b) && Call([&](Controller& c) { return c.Get3003(a, b); });
}

bool HalvoControlAPI::Set3004(int value) noexcept
{
    return Call([value](Controller& c) { return c.Set3004(value); });
}

int HalvoControlAPI::Get3005() noexcept
{
    return Run(m_controller, -1, [](Controller& c) { return c.Get3005(); });
}

bool HalvoControlAPI::Set3006(int value) noexcept
{
    return Call([value](Controller& c) { return c.Set3006(value); });
}

bool HalvoControlAPI::Send3007() noexcept
{
    return Call([](Controller& c) { return c.Send3007(); });
}

bool HalvoControlAPI::Get3008(int values[4], int count) noexcept
{
    // The reply fills a record of four values; a count it cannot hold is refused.
    if (!values || count < 1 || count > REQUEST_3008_VALUES)
        return false;
    return Call([&](Controller& c) {
        std::array<std::uint16_t, REQUEST_3008_VALUES> read{};
        if (!c.Get3008(read.data(), count))
            return false;
        // All four ints are written whatever the count: with a count of 2, values[2] and values[3]
        // are overwritten too, so the caller's array must hold four. Each 16-bit word widens
        // without a sign to 0 to 65535.
        std::copy(read.begin(), read.end(), values);
        return true;
    });
}

bool HalvoControlAPI::Set3FED(int flag) noexcept
{
    // FlagByte reduces the flag to yes or no first; a plain cast to a byte would turn 256 into 0.
    return Call([flag](Controller& c) { return SendByte(c, 0x3FED, FlagByte(flag)); });
}

bool HalvoControlAPI::Send3FE5() noexcept
{
    return Call([](Controller& c) { return c.SendCommand(0x3FE5); });
}

bool HalvoControlAPI::Get3A01(int* value) noexcept
{
    return value && Call([value](Controller& c) { return ReadDword(c, 0x3A01, value); });
}

int HalvoControlAPI::Get3100() noexcept
{
    return Run(m_controller, -1, [](Controller& c) {
        // ByteInto delivers 0 to 255, so -1 cannot be mistaken for a value that was read.
        int value = -1;
        return ByteInto(&value, [&c](std::uint8_t* byte) { return c.Get3100(byte); }) ? value : -1;
    });
}

bool HalvoControlAPI::Set3101(int value) noexcept
{
    return Call([value](Controller& c) { return c.Set3101(value); });
}

bool HalvoControlAPI::GetOrigin(int rec[6]) noexcept
{
    return rec && Call([rec](Controller& c) { return c.GetOrigin(rec); });
}

bool HalvoControlAPI::SetOrigin(const int rec[6]) noexcept
{
    return rec && Call([rec](Controller& c) { return c.SetOrigin(rec); });
}

bool HalvoControlAPI::Get3200(int* a, int* b, int* c) noexcept
{
    return Given(a, b, c) && Call([&](Controller& controller) {
        // The controller fills bytes while the caller holds ints, so the values pass through this
        // array and widen without a sign: 200 stays 200. The three outputs change together or not
        // at all.
        std::uint8_t bytes[3] = {};
        if (!controller.Get3200(&bytes[0], &bytes[1], &bytes[2]))
            return false;
        *a = bytes[0];
        *b = bytes[1];
        *c = bytes[2];
        return true;
    });
}

bool HalvoControlAPI::Set3201(int a, int b, int c) noexcept
{
    return Call([&](Controller& controller) { return controller.Set3201(a, b, c); });
}

bool HalvoControlAPI::GetExternalOffset(int rec[6]) noexcept
{
    return rec && Call([rec](Controller& c) { return c.GetExternalOffset(rec); });
}

bool HalvoControlAPI::SetExternalOffset(const int rec[6]) noexcept
{
    return rec && Call([rec](Controller& c) { return c.SetExternalOffset(rec); });
}

bool HalvoControlAPI::GetWorkOffset(int n, int rec[6]) noexcept
{
    // Here n is the work offset number itself and goes on unchanged. GetRecordByType reaches the
    // same controller method from a record type, which it has to shift first.
    return rec && Call([&](Controller& c) { return c.GetWorkOffset(n, rec); });
}

bool HalvoControlAPI::SetWorkOffset(int n, const int rec[6]) noexcept
{
    return rec && Call([&](Controller& c) { return c.SetWorkOffset(n, rec); });
}

bool HalvoControlAPI::GetExtendedWorkOffset(int n, int rec[6]) noexcept
{
    return rec && Call([&](Controller& c) { return c.GetExtendedWorkOffset(n, rec); });
}

bool HalvoControlAPI::SetExtendedWorkOffset(int n, const int rec[6]) noexcept
{
    return rec && Call([&](Controller& c) { return c.SetExtendedWorkOffset(n, rec); });
}

bool HalvoControlAPI::Set3469(int flag) noexcept
{
    // The flag is passed on without the != 0 test that Set3681 makes, so a value such as 2 is not
    // reduced to true before it reaches the controller's method.
    return Call([flag](Controller& c) { return c.Set3469(flag); });
}

bool HalvoControlAPI::Get346B(int n, int* value) noexcept
{
    return value && Call([&](Controller& c) { return c.Get346B(n, value); });
}

bool HalvoControlAPI::Set347B(int n, int value) noexcept
{
    return Call([&](Controller& c) { return c.Set347B(n, value); });
}

bool HalvoControlAPI::Set3500(int value) noexcept
{
    return Call([value](Controller& c) { return c.Set3500(value); });
}

bool HalvoControlAPI::Set3501(int a, int b) noexcept
{
    return Call([&](Controller& c) { return c.Set3501(a, b); });
}

bool HalvoControlAPI::Set3502(int a, int b, int c) noexcept
{
    return Call([&](Controller& controller) { return controller.Set3502(a, b, c); });
}

bool HalvoControlAPI::Get3600(int n, int values[3]) noexcept
{
    return values && Call([&](Controller& c) { return c.Get3600(n, values); });
}

bool HalvoControlAPI::Set3640(int n, int a, int b, int c) noexcept
{
    return Call([&](Controller& controller) {
        // The controller's method takes the three values as an array, a first, while n stays a
        // separate argument.
        const int values[3] = {a, b, c};
        return controller.Set3640(n, values);
    });
}

bool HalvoControlAPI::Set3680(int value) noexcept
{
    return Call([value](Controller& c) { return c.Set3680(value); });
}

bool HalvoControlAPI::Set3681(int flag) noexcept
{
    return Call([flag](Controller& c) { return c.Set3681(flag != 0); });
}

bool HalvoControlAPI::Get3682(int* value) noexcept
{
    return value && Call([value](Controller& c) { return c.Get3682(value); });
}

bool HalvoControlAPI::Set3683(int value) noexcept
{
    return Call([value](Controller& c) { return c.Set3683(value); });
}

int HalvoControlAPI::Get3684() noexcept
{
    return Run(m_controller, -1, [](Controller& c) { return c.Get3684(); });
}

bool HalvoControlAPI::Get3684Entry(int n, int* first, int* second) noexcept
{
    return Given(first, second) && Call([&](Controller& c) { return c.Get3684Entry(n, first, second); });
}

bool HalvoControlAPI::Set36C4Entry(int n, int first, int second) noexcept
{
    return Call([&](Controller& c) { return c.Set36C4Entry(n, first, second); });
}

bool HalvoControlAPI::GetList3CFF(int n, int* head, int* values, int maxCount) noexcept
{
    // values may be null only when maxCount is 0, which lets a caller ask for the head alone. The
    // head has no such option and must be given.
    if (!head || maxCount < 0 || (!values && maxCount > 0))
        return false;
    return Call([&](Controller& c) {
        std::vector<int> list;
        if (!c.GetList3CFF(n, head, list))
            return false;
        // Copies as many entries as both sides allow: from a list of 6 with maxCount 4 the first
        // four are copied and the result is still true, while a list of 2 leaves values[2] onward
        // untouched. The cast relies on the test above having refused a negative maxCount.
        std::copy_n(list.begin(), std::min(list.size(), static_cast<std::size_t>(maxCount)), values);
        return true;
    });
}

bool HalvoControlAPI::SetList3DFF(int n, int head, const int* values, int count) noexcept
{
    // A null values is accepted with a count of 0, which passes on an empty list. A negative count
    // has to stop here, because values + count would then lie before values and give the vector a
    // reversed range.
    if (count < 0 || (!values && count > 0))
        return false;
    // The vector is built inside the lambda, so a failed allocation is thrown within Call and not
    // in the body of this noexcept method itself.
    return Call([&](Controller& c) { return c.SetList3DFF(n, head, std::vector<int>(values, values + count)); });
}

bool HalvoControlAPI::GetString3AFF(int n, char* buf, int len) noexcept
{
    if (!buf || len < 0)
        return false;
    // A text that does not fit with its NUL is refused rather than cut.
    return Call([&](Controller& c) {
        std::string text;
        // The && keeps buf from being written after a failed read. Success also needs a positive
        // result from CopyTextToBuffer, so a text that was read but not copied is reported as
        // false.
        return c.GetString3AFF(n, text) && CopyTextToBuffer(text, buf, len) > 0;
    });
}

bool HalvoControlAPI::SetString3BFF(int n, const char* text) noexcept
{
    return text && Call([&](Controller& c) { return c.SetString3BFF(n, text); });
}

bool HalvoControlAPI::GetBits3F00(char** rows, int count) noexcept
{
    // RowsGiven must come first, since FirstColumns relies on it for the count and for every
    // pointer. Each row receives one char with the value 0 or 1, not the digit '0' or '1', and no
    // NUL after it.
    return RowsGiven(rows, count) && Call([&](Controller& c) {
        return FirstColumns(rows, count, [&c](Controller::BitTable& table) { return c.GetBits3F00(table); });
    });
}

bool HalvoControlAPI::GetBits3F01(char** rows, int count) noexcept
{
    return RowsGiven(rows, count) && Call([&](Controller& c) {
        return FirstColumns(rows, count, [&c](Controller::BitTable& table) { return c.GetBits3F01(table); });
    });
}

bool HalvoControlAPI::Get3F04(int* value) noexcept
{
    return value && Call([value](Controller& c) {
        // The controller's method fills a single byte. Handing it the caller's int through a cast
        // would set only one byte of that int, so ByteInto takes the byte and widens it.
        return ByteInto(value, [&c](std::uint8_t* byte) { return c.Get3F04(byte); });
    });
}

bool HalvoControlAPI::Get3F02(int* value) noexcept
{
    return value && Call([value](Controller& c) {
        return ByteInto(value, [&c](std::uint8_t* byte) { return c.Get3F02(byte); });
    });
}

bool HalvoControlAPI::Get3F03(int* value) noexcept
{
    return value && Call([value](Controller& c) {
        return ByteInto(value, [&c](std::uint8_t* byte) { return c.Get3F03(byte); });
    });
}

int HalvoControlAPI::Get02A3() noexcept
{
    return Run(m_controller, -1, [](Controller& c) { return c.Get02A3(); });
}

int HalvoControlAPI::Get02A4() noexcept
{
    return Run(m_controller, -1, [](Controller& c) { return c.Get02A4(); });
}

int HalvoControlAPI::Get02A5() noexcept
{
    return Run(m_controller, -1, [](Controller& c) { return c.Get02A5(); });
}

bool HalvoControlAPI::Get3504(int* value) noexcept
{
    return value && Call([value](Controller& c) {
        return ByteInto(value, [&c](std::uint8_t* byte) { return c.Get3504(byte); });
    });
}

bool HalvoControlAPI::Set3505(int value) noexcept
{
    return Call([value](Controller& c) { return c.Set3505(value); });
}

bool HalvoControlAPI::Get3506(bool* value) noexcept
{
    // The caller's bool already has the type the controller's method takes, so it is filled
    // directly, without the detour through ByteInto that the byte getters need.
    return value && Call([value](Controller& c) { return c.Get3506(value); });
}

bool HalvoControlAPI::Set3507(int flag) noexcept
{
    return Call([flag](Controller& c) { return c.Set3507(flag != 0); });
}

bool HalvoControlAPI::Get3FDC(int* value) noexcept
{
    return value && Call([value](Controller& c) { return ReadDword(c, 0x3FDC, value); });
}

bool HalvoControlAPI::Set3FDD(int value) noexcept
{
    return Call([value](Controller& c) { return WriteValueCompleted(c, 0x3FDD, value); });
}

bool HalvoControlAPI::Send3FDA() noexcept
{
    return Call([](Controller& c) { return c.SendCommand(0x3FDA); });
}

bool HalvoControlAPI::Send3FD9() noexcept
{
    return Call([](Controller& c) { return c.SendCommand(0x3FD9); });
}

bool HalvoControlAPI::Get3FD8(int* value) noexcept
{
    return value && Call([value](Controller& c) {
        // The byte comes from ReadByte and a request code instead of a controller method of its
        // own. ByteInto works with either, since it only needs something callable with a
        // std::uint8_t pointer.
        return ByteInto(value, [&c](std::uint8_t* byte) { return ReadByte(c, 0x3FD8, byte); });
    });
}

bool HalvoControlAPI::Send3FD7() noexcept
{
    return Call([](Controller& c) { return c.SendCommand(0x3FD7); });
}

bool HalvoControlAPI::Send3FE0() noexcept
{
    return Call([](Controller& c) { return c.SendCommand(0x3FE0); });
}

bool HalvoControlAPI::Set3FDF(int value) noexcept
{
    return Call([value](Controller& c) {
        // Keeps the low 16 bits: 65537 is sent as 1 and -1 as 65535. The word needs a variable of
        // its own because WriteWords takes an address and a count. The result is that of
        // WriteWords, without the Completed step that Set3FDD goes through.
        const std::uint16_t word = static_cast<std::uint16_t>(value);
        return c.WriteWords(0x3FDF, &word, 1);
    });
}

bool HalvoControlAPI::UseSimulator(std::uintptr_t notifyWindow) noexcept
{
    return Call([notifyWindow](Controller& c) { return c.UseSimulator(notifyWindow); });
}

bool HalvoControlAPI::GetRecordByType(int type, int rec[6]) noexcept
{
    return rec && Call([&](Controller& c) {
        if (type == RECORD_TYPE_ORIGIN)
            return c.GetOrigin(rec);
        if (type == RECORD_TYPE_EXTERNAL)
            return c.GetExternalOffset(rec);
        // The range test stands in front of the shift because only types 3 to 8 name a work
        // offset. Type 5 reads WORK_OFFSET_FIRST + 2, while 0, 9 or a negative type returns false
        // with no request made and rec untouched.
        return type >= RECORD_TYPE_WORK_FIRST && type <= RECORD_TYPE_WORK_LAST &&
               c.GetWorkOffset(type + WORK_OFFSET_OF_TYPE, rec);
    });
}

bool HalvoControlAPI::SetRecordByType(int type, const int rec[6]) noexcept
{
    // Uses the same type numbers as GetRecordByType, so a record read under one type can be
    // written back under that type. A new type has to be added to both chains of tests, or reading
    // and writing would no longer match.
    return rec && Call([&](Controller& c) {
        if (type == RECORD_TYPE_ORIGIN)
            return c.SetOrigin(rec);
        if (type == RECORD_TYPE_EXTERNAL)
            return c.SetExternalOffset(rec);
        return type >= RECORD_TYPE_WORK_FIRST && type <= RECORD_TYPE_WORK_LAST &&
               c.SetWorkOffset(type + WORK_OFFSET_OF_TYPE, rec);
    });
}
