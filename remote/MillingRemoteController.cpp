/*
 * Turns the milling machine's settings and tables into device requests, each method naming a
 * request code and passing it to the read, write and command helpers. Indexed records add their
 * index to a base code, so an index is range-checked before a code is formed from it. The text,
 * list and bit-table families first ask the device for their size and use the reply both as buffer
 * length and transfer length. Many setters hand the result of their transfer to Completed, while
 * others return it directly; keep that distinction when adding a request.
 */
#include "remote/MillingRemoteController.h"

#include "remote/FailureReport.h"
#include "remote/RequestHelpers.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <new>

using namespace RequestHelpers;

namespace {

// Sizes announced in one byte bound every family buffer.
constexpr int MAX_SIZE = 255;
// Largest bit table, rounded up to whole bytes: 255 * 255 = 65025 bits take 8129 bytes.
constexpr int MAX_BIT_BYTES = (MAX_SIZE * MAX_SIZE + 7) / 8;
constexpr int RECORD_0327_BYTES = 16;

// Offsets in the status block of the values corrected beyond the status words.
constexpr int BLOCK_AXES_AT = 8;
constexpr int BLOCK_WORD_AT = 36;

// UTF-8 continuation bytes have the form 10xxxxxx. The cast keeps the test independent of whether
// char is signed.
bool IsUtf8Continuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The longest prefix of `text` of at most `limit` bytes that does not end inside a UTF-8 character.
std::size_t Utf8Prefix(const std::string& text, std::size_t limit)
{
    // Past this test `limit` is a valid index, so text[cut] below can be read.
    if (text.size() <= limit)
        return text.size();
    std::size_t cut = limit;
    // The byte at `cut` is the first one dropped; if it continues a character, the cut moves back
    // to that character's lead byte. Three steps suffice because a UTF-8 character has at most
    // three continuation bytes. For the bytes 61 C3 A9 and limit 2, text[2] is a continuation, so
    // the cut becomes 1 and the whole two-byte character is left out.
    for (int step = 0; step < 3 && cut > 0 && IsUtf8Continuation(text[cut]); ++step)
        --cut;
    // Still on a continuation byte after the steps means the text is not valid UTF-8 there, so it
    // is cut plainly at `limit`.
    return IsUtf8Continuation(text[cut]) ? limit : cut;
}

} // namespace

int CMillingRemoteController::GetStatusBlock(void* block, int len)
{
    const int received = ReadStatusBlock(block, len);
    // A shorter reply, or -1, is returned as it came, since the fields corrected here are present
    // only in a whole block.
    if (received >= STATUS_BLOCK_BYTES && IsSwappingBytes())
    {
        auto* bytes = static_cast<std::uint8_t*>(block);
        // Covers the seven 32-bit values at bytes 8 to 35: six axes, then the value at 32. The
        // first eight bytes are left as ReadStatusBlock delivered them; swapping them here as well
        // would change their order again.
        for (int at = BLOCK_AXES_AT; at < BLOCK_WORD_AT; at += 4)
        {
            std::uint32_t value;
            // Copying through a local avoids any alignment demand on the caller's buffer.
            std::memcpy(&value, bytes + at, sizeof value);
            value = SwapDword(value);
            std::memcpy(bytes + at, &value, sizeof value);
        }
        std::uint16_t word;
        std::memcpy(&word, bytes + BLOCK_WORD_AT, sizeof word);
        word = SwapWord(word);
        std::memcpy(bytes + BLOCK_WORD_AT, &word, sizeof word);
    }
    return received;
}

bool CMillingRemoteController::GetOrigin(int rec[AXES]) { return ReadDwords(0x3106, rec, AXES); }

bool CMillingRemoteController::SetOrigin(const int rec[AXES])
{
    return Completed(*this, WriteDwords(0x3107, rec, AXES));
}

bool CMillingRemoteController::GetExternalOffset(int rec[AXES]) { return ReadDwords(0x3202, rec, AXES); }

bool CMillingRemoteController::SetExternalOffset(const int rec[AXES])
{
    return Completed(*this, WriteDwords(0x3335, rec, AXES));
}

bool CMillingRemoteController::GetWorkOffset(int n, int rec[AXES])
{
    // The read codes count from the first offset: n 54 gives 0x3203 and n 59 gives 0x3208.
    return InRange(n, WORK_OFFSET_FIRST, WORK_OFFSET_LAST) &&
           ReadDwords(FamilyCode(0x3203, n - WORK_OFFSET_FIRST), rec, AXES);
}

bool CMillingRemoteController::SetWorkOffset(int n, const int rec[AXES])
{
    // Unlike the read, the write adds n itself to its base: 54 is 0x36, giving 0x3336, and 59
    // gives 0x333B. Subtracting WORK_OFFSET_FIRST here would address other requests.
    return InRange(n, WORK_OFFSET_FIRST, WORK_OFFSET_LAST) &&
           Completed(*this, WriteDwords(FamilyCode(0x3300, n), rec, AXES));
}

bool CMillingRemoteController::GetExtendedWorkOffset(int n, int rec[AXES])
{
    // The base is the code of work offset 59, so n 1 gives 0x3209 and n 300 gives 0x3334, just
    // before the external offset's write code 0x3335.
    return InRange(n, EXTENDED_OFFSET_FIRST, EXTENDED_OFFSET_LAST) && ReadDwords(FamilyCode(0x3208, n), rec, AXES);
}

bool CMillingRemoteController::SetExtendedWorkOffset(int n, const int rec[AXES])
{
    // Follows the work offset writes in the same way: n 1 gives 0x333C and n 300 gives 0x3467.
    return InRange(n, EXTENDED_OFFSET_FIRST, EXTENDED_OFFSET_LAST) &&
           Completed(*this, WriteDwords(FamilyCode(0x333B, n), rec, AXES));
}

int CMillingRemoteController::Get3000() { return ReadValue(*this, 0x3000); }
int CMillingRemoteController::Get3001() { return ReadValue(*this, 0x3001); }
bool CMillingRemoteController::Set3002(int value) { return WriteDword(*this, 0x3002, value); }
bool CMillingRemoteController::Set3004(int value) { return WriteDword(*this, 0x3004, value); }

bool CMillingRemoteController::Get3003(int* a, int* b) { return ReadInto<std::int32_t>(*this, 0x3003, a, b); }

// A byte read lies in 0..255, so -1 cannot be confused with a value.
int CMillingRemoteController::Get3005() { return ReadByteValue(*this, 0x3005); }
// Out-of-range values saturate here, 300 becoming 255, whereas setters using LowByte wrap, 300
// becoming 44.
bool CMillingRemoteController::Set3006(int value) { return SendByte(*this, 0x3006, ClampedByte(value)); }
bool CMillingRemoteController::Send3007() { return SendCommand(0x3007); }
bool CMillingRemoteController::Get3008(std::uint16_t* values, int count) { return ReadWords(0x3008, values, count); }
bool CMillingRemoteController::Send0337() { return Completed(*this, SendCommand(0x0337)); }

bool CMillingRemoteController::Get0327(Record0327* record) { return ReadRecord0327(0x0327, record); }

bool CMillingRemoteController::ReadRecord0327(std::uint16_t code, Record0327* record)
{
    // Read as raw bytes because the reply mixes 32-bit and 16-bit values, each needing a swap of
    // its own width. `record` is written only after the read succeeds, so a failure leaves it
    // unchanged.
    std::array<std::uint8_t, RECORD_0327_BYTES> raw{};
    if (!ReadBytes(code, raw.data(), RECORD_0327_BYTES))
        return false;
    std::uint32_t dwords[2];
    std::uint16_t words[4];
    std::memcpy(dwords, raw.data(), sizeof dwords);
    std::memcpy(words, raw.data() + sizeof dwords, sizeof words);
    record->value0 = static_cast<int>(SwapDword(dwords[0]));
    record->value1 = static_cast<int>(SwapDword(dwords[1]));
    record->word0 = SwapWord(words[0]);
    for (int i = 0; i < 3; ++i)
        record->words[i] = SwapWord(words[i + 1]);
    return true;
}

bool CMillingRemoteController::Get3100(std::uint8_t* value) { return ReadByte(*this, 0x3100, value); }
bool CMillingRemoteController::Set3101(int value) { return Completed(*this, SendByte(*this, 0x3101, LowByte(value))); }

bool CMillingRemoteController::Get3200(std::uint8_t* a, std::uint8_t* b, std::uint8_t* c)
{
    return ReadInto<std::uint8_t>(*this, 0x3200, a, b, c);
}

bool CMillingRemoteController::Set3201(int a, int b, int c)
{
    const std::uint8_t values[3] = {LowByte(a), LowByte(b), LowByte(c)};
    return Completed(*this, SendCommand(0x3201, values, 3));
}

bool CMillingRemoteController::Set3469(int value) { return SendByte(*this, 0x3469, LowByte(value)); }
bool CMillingRemoteController::Get346B(int n, int* value)
{
    // The limit keeps reads off the write family: n 15 gives 0x347A, while 16 would give 0x347B,
    // the write code of index 0.
    return InRange(n, 0, VALUE_FAMILY_LAST) && ReadDword(*this, FamilyCode(0x346B, n), value);
}

bool CMillingRemoteController::Set347B(int n, int value)
{
    return InRange(n, 0, VALUE_FAMILY_LAST) && Completed(*this, WriteDword(*this, FamilyCode(0x347B, n), value));
}

bool CMillingRemoteController::Set3502(int a, int b, int c)
{
    // The casts keep the low 16 bits: -1 is sent as 65535 and 70000 as 4464.
    const std::uint16_t values[3] = {static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(b),
                                     static_cast<std::uint16_t>(c)};
    return WriteWords(0x3502, values, 3);
}

bool CMillingRemoteController::Get3600(int n, int v[3])
{
    // Index 63 gives 0x363F; 64 would already be 0x3640, the first write code.
    return InRange(n, 0, AXIS_FAMILY_LAST) && ReadDwords(FamilyCode(0x3600, n), v, 3);
}

bool CMillingRemoteController::Set3640(int n, const int v[3])
{
    return InRange(n, 0, AXIS_FAMILY_LAST) && Completed(*this, WriteDwords(FamilyCode(0x3640, n), v, 3));
}

bool CMillingRemoteController::Set3680(int value) { return SendByte(*this, 0x3680, LowByte(value)); }
bool CMillingRemoteController::Set3681(bool value) { return SendByte(*this, 0x3681, BooleanByte(value)); }
bool CMillingRemoteController::Get3682(int* value) { return ReadDword(*this, 0x3682, value); }
bool CMillingRemoteController::Set3683(int value) { return Completed(*this, WriteDword(*this, 0x3683, value)); }
int CMillingRemoteController::Get3684() { return ReadByteValue(*this, 0x3684); }

bool CMillingRemoteController::Get3684Entry(int n, int* first, int* second)
{
    // Index 0 is excluded because it would give 0x3684, the request of Get3684. Entry 64 gives
    // 0x36C4, and the writes start right after it at 0x36C5.
    return InRange(n, ENTRY_FIRST, ENTRY_LAST) && ReadInto<std::uint8_t>(*this, FamilyCode(0x3684, n), first, second);
}

bool CMillingRemoteController::Set36C4Entry(int n, int first, int second)
{
    const std::uint8_t values[2] = {LowByte(first), LowByte(second)};
    return InRange(n, ENTRY_FIRST, ENTRY_LAST) &&
           Completed(*this, SendCommand(FamilyCode(0x36C4, n), values, 2));
}

bool CMillingRemoteController::Get3F02(std::uint8_t* value) { return ReadByte(*this, 0x3F02, value); }
bool CMillingRemoteController::Get3F03(std::uint8_t* value) { return ReadByte(*this, 0x3F03, value); }
bool CMillingRemoteController::Get3F04(std::uint8_t* value) { return ReadByte(*this, 0x3F04, value); }

bool CMillingRemoteController::GetString3AFF(int n, std::string& text)
{
    std::uint8_t length = 0;
    // The range test comes first so that a bad index costs no transfer, not even the size request.
    if (!InRange(n, FAMILY_FIRST, FAMILY_LAST) || !Get3F04(&length) || length == 0)
        return false;
    std::array<char, MAX_SIZE> bytes{};
    if (!ReadBytes(FamilyCode(0x3AFF, n), bytes.data(), length))
        return false;
    // Stops at the first NUL, or takes all `length` bytes when the device sent none.
    text.assign(bytes.data(), strnlen(bytes.data(), length));
    return true;
}

bool CMillingRemoteController::SetString3BFF(int n, const std::string& text)
{
    std::uint8_t length = 0;
    if (!InRange(n, FAMILY_FIRST, FAMILY_LAST) || !Get3F04(&length) || length == 0)
        return false;
    std::array<char, MAX_SIZE> bytes{};
    // One byte is held back for the NUL, and length is at least 1 here, so the subtraction cannot
    // wrap. With length 5 and the bytes 61 62 63 C3 A9, the limit 4 would split the last
    // character, so three bytes are copied and two zeros follow.
    std::memcpy(bytes.data(), text.data(), Utf8Prefix(text, length - 1u));
    return Completed(*this, SendCommand(FamilyCode(0x3BFF, n), bytes.data(), length));
}

bool CMillingRemoteController::GetList3CFF(int n, int* head, std::vector<int>& values)
{
    std::uint8_t count = 0;
    if (!InRange(n, FAMILY_FIRST, FAMILY_LAST) || !Get3F03(&count))
        return false;
    // The head precedes the values, so up to 255 values need 256 places.
    std::array<int, MAX_SIZE + 1> list{};
    if (!ReadDwords(FamilyCode(0x3CFF, n), list.data(), count + 1))
        return false;
    try
    {
        // Done before `head` is assigned, so running out of memory leaves both outputs as they
        // were.
        values.insert(values.end(), list.begin() + 1, list.begin() + 1 + count);
    }
    catch (const std::bad_alloc&)
    {
        ReportRemoteFailure(RemoteFailure::OutOfMemory, "");
        return false;
    }
    *head = list[0];
    return true;
}

bool CMillingRemoteController::SetList3DFF(int n, int head, const std::vector<int>& values)
{
    std::uint8_t count = 0;
    if (!InRange(n, FAMILY_FIRST, FAMILY_LAST) || !Get3F03(&count))
        return false;
    std::array<int, MAX_SIZE + 1> list{};
    list[0] = head;
    // Values beyond the device's count are dropped. With count 3 and values 7, 8, the list sent is
    // head, 7, 8, 0.
    std::copy_n(values.begin(), std::min<std::size_t>(values.size(), count), list.begin() + 1);
    return Completed(*this, WriteDwords(FamilyCode(0x3DFF, n), list.data(), count + 1));
}

bool CMillingRemoteController::GetBits3F00(BitTable& table) { return GetBits(0x3F00, table); }
bool CMillingRemoteController::GetBits3F01(BitTable& table) { return GetBits(0x3F01, table); }

bool CMillingRemoteController::GetBits(std::uint16_t code, BitTable& table)
{
    std::uint8_t rows = 0, columns = 0;
    if (!Get3F02(&rows) || !Get3F03(&columns))
        return false;
    // With no columns this is 0, so the loop below never divides by `columns`.
    const int bits = rows * columns;
    std::array<std::uint8_t, MAX_BIT_BYTES> packed{};
    if (!ReadBytes(code, packed.data(), (bits + 7) / 8))
        return false;
    try
    {
        // Bits run on across rows, least significant bit of each byte first.
        BitTable read(rows, std::vector<bool>(columns));
        // For 3 rows of 5 columns, 15 bits arrive in 2 bytes; k = 11 is row 2, column 1, taken
        // from bit 3 of byte 1.
        for (int k = 0; k < bits; ++k)
            read[static_cast<std::size_t>(k / columns)][static_cast<std::size_t>(k % columns)] =
                (packed[static_cast<std::size_t>(k / 8)] >> (k % 8)) & 1;
        // The finished rows are moved in, so a failure while building them leaves `table`
        // unchanged.
        table.insert(table.end(), std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
    }
    catch (const std::bad_alloc&)
    {
        ReportRemoteFailure(RemoteFailure::OutOfMemory, "");
        return false;
    }
    return true;
}
