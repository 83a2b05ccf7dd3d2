#pragma once

#include "remote/MovingRemoteController.h"

#include <cstdint>
#include <string>
#include <vector>

// Controller layer of the milling machine: coordinate records, tool table, parameters, and the
// indexed families of texts, lists and bit tables whose sizes the device announces.
class CMillingRemoteController : public CMovingRemoteController
{
public:
    static constexpr int STATUS_BLOCK_BYTES = 56;
    static constexpr int WORK_OFFSET_FIRST = 54, WORK_OFFSET_LAST = 59;
    static constexpr int EXTENDED_OFFSET_FIRST = 1, EXTENDED_OFFSET_LAST = 300;
    static constexpr int ENTRY_FIRST = 1, ENTRY_LAST = 64;
    static constexpr int FAMILY_FIRST = 1, FAMILY_LAST = 256;
    // Families whose index the device does not bound end where the next request begins: 0x346B + n
    // and 0x347B + n with n 0..15, 0x3600 + n and 0x3640 + n with n 0..63 (0x3680 follows).
    static constexpr int VALUE_FAMILY_LAST = 15;
    static constexpr int AXIS_FAMILY_LAST = 63;

    // Reply of request 0x0327 (16 bytes on the wire).
    struct Record0327
    {
        int value0 = 0;
        int value1 = 0;
        std::uint16_t word0 = 0;
        std::uint16_t words[3] = {};
    };

    using BitTable = std::vector<std::vector<bool>>;

    using CMovingRemoteController::CMovingRemoteController;

    // The status block read directly: the bytes read, -1 on failure. A whole block has its axis
    // record and the values at bytes 32 and 36 in host order as well as its status words.
    int GetStatusBlock(void* block, int len);

    bool GetOrigin(int rec[AXES]);               // 0x3106
    bool SetOrigin(const int rec[AXES]);         // 0x3107
    bool GetExternalOffset(int rec[AXES]);       // 0x3202
    bool SetExternalOffset(const int rec[AXES]); // 0x3335
    // Work offsets n 54..59 and extended work offsets n 1..300; other n fail without a transfer.
    bool GetWorkOffset(int n, int rec[AXES]);
    bool SetWorkOffset(int n, const int rec[AXES]);
    bool GetExtendedWorkOffset(int n, int rec[AXES]);
    bool SetExtendedWorkOffset(int n, const int rec[AXES]);

    int Get3000(); // the value, -1 on failure
    int Get3001();
    bool Set3002(int value);
    bool Set3004(int value);
    bool Get3003(int* a, int* b);
    int Get3005(); // the byte, -1 on failure
    bool Set3006(int value); // clamped to 0..255
    bool Send3007();
    bool Get3008(std::uint16_t* values, int count);
    bool Send0337();
    bool Get0327(Record0327* record);
    // A reply of exactly 16 bytes shaped like that of request 0x0327, in host order.
    bool ReadRecord0327(std::uint16_t code, Record0327* record);
    bool Get3100(std::uint8_t* value);
    bool Set3101(int value);
    bool Get3200(std::uint8_t* a, std::uint8_t* b, std::uint8_t* c);
    bool Set3201(int a, int b, int c);
    bool Set3469(int value);
    // n 0..VALUE_FAMILY_LAST; other n fail without a transfer.
    bool Get346B(int n, int* value);
    bool Set347B(int n, int value);
    bool Set3502(int a, int b, int c); // low 16 bits of each
    // n 0..AXIS_FAMILY_LAST; other n fail without a transfer.
    bool Get3600(int n, int v[3]);
    bool Set3640(int n, const int v[3]);
    bool Set3680(int value);
    bool Set3681(bool value);
    bool Get3682(int* value);
    bool Set3683(int value);
    int Get3684(); // the byte, -1 on failure
    // Entries n 1..64; other n fail without a transfer.
    bool Get3684Entry(int n, int* first, int* second);
    bool Set36C4Entry(int n, int first, int second);

    // Sizes of the families: rows of a bit table, columns of a bit table and elements of a list,
    // length of a text.
    bool Get3F02(std::uint8_t* value);
    bool Get3F03(std::uint8_t* value);
    bool Get3F04(std::uint8_t* value);

    // Families n 1..256; the size is asked afresh on every call. A text length of 0 fails without
    // the family request.
    bool GetString3AFF(int n, std::string& text);
    // Sends the text cut to fit with its NUL (never inside a UTF-8 character), padded with zeros.
    bool SetString3BFF(int n, const std::string& text);
    // Appends the list's values to `values`.
    bool GetList3CFF(int n, int* head, std::vector<int>& values);
    // Sends the head and as many values as the list holds, zeros where `values` is shorter.
    bool SetList3DFF(int n, int head, const std::vector<int>& values);
    // Appends the rows of the bit table to `table`.
    bool GetBits3F00(BitTable& table);
    bool GetBits3F01(BitTable& table);

private:
    bool GetBits(std::uint16_t code, BitTable& table);
};
