/*
 * Checks the slots of the control API against a scripted controller: a case holds the replies to
 * give, the call, the result written as text, the exchanges expected and, for writes, the bytes
 * sent. The tables built here and those taken from S, which holds what is shared with another
 * model, go through RunModelCases. Calls with refused arguments take their own path, as they must
 * end before any exchange. Many output cells start at 77, so a result text also shows which cells
 * a call left alone.
 */
#include "halvo/HalvoControlAPI.h"

#include "tests/support/ModelSlotCases.h"
#include "tests/support/RequestScript.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace request_script;

using Api = IHalvoControlAPI;
using Case = TRequestCase<Api>;

using S = TModelSlotCases<Api>;

// The model object as the library keeps it, reaching the controller of the case at hand.
using Model = TScriptedModel<HalvoControlAPI, Api>;

void RunModelCases(const std::vector<Case>& cases)
{
    Model::RunCases(cases);
}

// One entry that is itself empty: a request that is sent once and carries no data.
const Wire NONE(1, {});
// The six numbers all differ and both triples hold a negative, so swapped triples, a wrong order
// or a lost sign would change the bytes sent.
const int FIRST[3] = {1, -2, 3};
const int SECOND[3] = {4, 5, -6};

// Several requests are derived from a base code and an index: Get3600 with 2 asks 0x3602, Set3640
// with 1 writes 0x3641, and entry 64 of Get3684Entry is read at 0x3684 + 64 = 0x36C4. Set36C4Entry
// starts from that same number, so its entry 1 goes to 0x36C5. Bytes and words come back unsigned,
// 0xFE as 254 and 0xFFFF as 65535, whereas four-byte values keep their sign.
TEST(HalvoControlAPITest, SlotsSendTheirRequestsAndTakeTheirReplies)
{
    // Get0280 reads six numerators and then their six denominators, and gives each ratio as its
    // distance from one in millionths: 1000500 / 1000000 gives 500, 0 / 5 gives -1000000 and 3 / 2
    // gives 500000. One zero denominator fails the whole call, and even the ratios before it are
    // not stored. On writes the low-byte slots cut their argument, 0x102 to 2, while the
    // normalised ones send 1 for a value other than 0: Set3507 turns 0x100 into 1, though its low
    // byte is 0.
    std::vector<Case> cases = {
        {"GetVersion", {}, [](Api& a) { return std::string(a.GetVersion()); }, "V051", ""},
        {"Get0252", {REC_WIRE}, S::ReadN([](Api& a, int* v) { return a.Get0252(v); }), REC_READ, R(0x0252, 24)},
        {"Get34F6", {REC_WIRE}, S::ReadN([](Api& a, int* v) { return a.Get34F6(v); }), REC_READ, R(0x34F6, 24)},
        {"Get34F7", {REC_WIRE}, S::ReadN([](Api& a, int* v) { return a.Get34F7(v); }), REC_READ, R(0x34F7, 24)},
        {"GetScanResult", {D({-9}) + REC_WIRE}, S::ReadN<7>([](Api& a, int* v) { return a.GetScanResult(v, v + 1); }),
         "true -9 1 -2 3 -40000 500000 2147483647", R(0x3503, 28)},
        {"Send0291", {}, S::Ok([](Api& a) { return a.Send0291(); }), "true", C(0x0291), B({0})},
        {"Send3A10", {}, S::Ok([](Api& a) { return a.Send3A10(); }), "true", C(0x3A10), NONE},
        {"Get0280", {D({1000500, 999750, 1000000, 1, 0, 3, 1000000, 1000000, 1000000, 1, 5, 2})},
         S::ReadN([](Api& a, int* v) { return a.Get0280(v); }), "true 500 -250 0 0 -1000000 500000", R(0x0280, 48)},
        {"Get0280 zero denominator", {D({1000500, 1, 1, 1, 1, 1, 1000000, 1, 1, 0, 1, 1})},
         S::ReadN([](Api& a, int* v) { return a.Get0280(v); }), "false 77 77 77 77 77 77", R(0x0280, 48)},
        {"Set0281", {}, S::Ok([](Api& a) {
             // Each ratio goes out as 1000000 plus the value, 500 as 1000500 and -1 as 999999, in
             // front of six denominators of 1000000.
             const int ratios[6] = {500, 0, -1, 0, 0, 0};
             return a.Set0281(ratios);
         }),
         "true", CD(0x0281),
         D({1000500, 1000000, 999999, 1000000, 1000000, 1000000, 1000000, 1000000, 1000000, 1000000, 1000000,
            1000000})},
        {"Set0281 ratio that would overflow", {}, S::Ok([](Api& a) {
             // Adding 1000000 to this value gives INT_MAX + 1, one more than an int can hold. The
             // call has to fail before it sends, so no exchange is expected.
             const int ratios[6] = {0, 0, 0, 0, 0, INT_MAX - 999999};
             return a.Set0281(ratios);
         }),
         "false", ""},
        {"Get0284", {REC_WIRE}, S::ReadN([](Api& a, int* v) { return a.Get0284(v); }), REC_READ, R(0x0284, 24)},
        {"Set0285", {}, S::Ok([](Api& a) { return a.Set0285(REC.data()); }), "true", CD(0x0285), REC_WIRE},
        {"Send3FFF", {}, S::Ok([](Api& a) { return a.Send3FFF(); }), "true", C(0x3FFF), NONE},
        {"Get3FFE", {D({1, -2, 3})}, S::ReadN<3>([](Api& a, int* v) { return a.Get3FFE(v); }), "true 1 -2 3",
         R(0x3FFE, 12)},
        {"Get3FD5", {REC_WIRE}, S::ReadN([](Api& a, int* v) { return a.Get3FD5(v); }), REC_READ, R(0x3FD5, 24)},
        {"Set3FD6", {}, S::Ok([](Api& a) { return a.Set3FD6(1, -2, 3, -40000, 500000, 0x7FFFFFFF); }), "true",
         CD(0x3FD6), REC_WIRE},
        {"Get3FF2", {D({1, -2, 3})}, S::ReadN<3>([](Api& a, int* v) { return a.Get3FF2(v, v + 1, v + 2); }),
         "true 1 -2 3", R(0x3FF2, 12)},
        {"Set3FF3", {}, S::Ok([](Api& a) { return a.Set3FF3(1, -2, 3); }), "true", CD(0x3FF3), D({1, -2, 3})},
        {"Get3FF4", {D({1, -2, 3})}, S::ReadN<3>([](Api& a, int* v) { return a.Get3FF4(v, v + 1, v + 2); }),
         "true 1 -2 3", R(0x3FF4, 12)},
        {"Set3FF5", {}, S::Ok([](Api& a) { return a.Set3FF5(1, -2, 3); }), "true", CD(0x3FF5), D({1, -2, 3})},
        {"Get3FE3", {D({1, -2, 3})}, S::ReadN<3>([](Api& a, int* v) { return a.Get3FE3(v); }), "true 1 -2 3",
         R(0x3FE3, 12)},
        {"Set3FE4", {}, S::Ok([](Api& a) { return a.Set3FE4(FIRST); }), "true", CD(0x3FE4), D({1, -2, 3})},
        {"Send3FE2", {}, S::Ok([](Api& a) { return a.Send3FE2(); }), "true", C(0x3FE2), NONE},
        {"Get3FE1", {D({1, -2, 3})}, S::ReadN<3>([](Api& a, int* v) { return a.Get3FE1(v); }), "true 1 -2 3",
         R(0x3FE1, 12)},
        {"Get3A11", {D({44})}, S::Value([](Api& a) { return a.Get3A11(); }), "44", R(0x3A11, 4)},
        {"Set3A12", {}, S::Ok([](Api& a) { return a.Set3A12(-9); }), "true", CD(0x3A12), D({-9})},
        {"Get0327 passes on the second value", {D({-1, 7}) + W({1, 2, 3, 4})},
         S::OutValue<int>([](Api& a, int* v) { return a.Get0327(v); }), "true 7", R(0x0327, 16)},
        {"Send3007", {}, S::Ok([](Api& a) { return a.Send3007(); }), "true", C(0x3007), NONE},
        {"Get3008 fills all four values", {W({1, 0xFFFF, 3})}, S::ReadN<4>([](Api& a, int* v) { return a.Get3008(v, 3); }),
         "true 1 65535 3 0", R(0x3008, 6)},
        {"Get3008 of four", {W({1, 2, 3, 4})}, S::ReadN<4>([](Api& a, int* v) { return a.Get3008(v, 4); }),
         "true 1 2 3 4", R(0x3008, 8)},
        {"Set3FED normalised", {}, S::Ok([](Api& a) { return a.Set3FED(2); }), "true", C(0x3FED), B({1})},
        {"Set3FED clear", {}, S::Ok([](Api& a) { return a.Set3FED(0); }), "true", C(0x3FED), B({0})},
        {"Send3FE5", {}, S::Ok([](Api& a) { return a.Send3FE5(); }), "true", C(0x3FE5), NONE},
        {"Get3A01", {D({-4})}, S::OutValue<int>([](Api& a, int* v) { return a.Get3A01(v); }), "true -4", R(0x3A01, 4)},
        {"Set3469 low byte", {}, S::Ok([](Api& a) { return a.Set3469(0x102); }), "true", C(0x3469), B({2})},
        {"Set3501", {}, S::Ok([](Api& a) { return a.Set3501(1, -1); }), "true", C(0x3501), W({1, 0xFFFF})},
        {"Set3502", {}, S::Ok([](Api& a) { return a.Set3502(1, 2, -3); }), "true", C(0x3502), W({1, 2, 0xFFFD})},
        {"Get3600", {D({1, -2, 3})}, S::ReadN<3>([](Api& a, int* v) { return a.Get3600(2, v); }), "true 1 -2 3",
         R(0x3602, 12)},
        {"Set3640", {}, S::Ok([](Api& a) { return a.Set3640(1, 1, -2, 3); }), "true", CD(0x3641), D({1, -2, 3})},
        {"Set3680 low byte", {}, S::Ok([](Api& a) { return a.Set3680(0x1FF); }), "true", C(0x3680), B({0xFF})},
        {"Set3681 normalised", {}, S::Ok([](Api& a) { return a.Set3681(5); }), "true", C(0x3681), B({1})},
        {"Get3682", {D({12})}, S::OutValue<int>([](Api& a, int* v) { return a.Get3682(v); }), "true 12", R(0x3682, 4)},
        {"Set3683", {}, S::Ok([](Api& a) { return a.Set3683(13); }), "true", CD(0x3683), D({13})},
        {"Get3684", {B({200})}, S::Value([](Api& a) { return a.Get3684(); }), "200", R(0x3684, 1)},
        {"Get3684Entry 64", {B({4, 250})}, S::ReadN<2>([](Api& a, int* v) { return a.Get3684Entry(64, v, v + 1); }),
         "true 4 250", R(0x36C4, 2)},
        {"Set36C4Entry 1", {}, S::Ok([](Api& a) { return a.Set36C4Entry(1, 0x104, 5); }), "true", CD(0x36C5),
         B({4, 5})},
        {"Get3F04", {B({5})}, S::OutValue<int>([](Api& a, int* v) { return a.Get3F04(v); }), "true 5", R(0x3F04, 1)},
        {"Get3F02", {B({0xFE})}, S::OutValue<int>([](Api& a, int* v) { return a.Get3F02(v); }), "true 254",
         R(0x3F02, 1)},
        {"Get3F03", {B({4})}, S::OutValue<int>([](Api& a, int* v) { return a.Get3F03(v); }), "true 4", R(0x3F03, 1)},
        {"Get02A3", {D({0x12345678})}, S::Value([](Api& a) { return a.Get02A3(); }), "305419896", R(0x02A3, 4)},
        {"Get02A4", {D({-2})}, S::Value([](Api& a) { return a.Get02A4(); }), "-2", R(0x02A4, 4)},
        {"Get02A5", {D({9})}, S::Value([](Api& a) { return a.Get02A5(); }), "9", R(0x02A5, 4)},
        {"Get3504", {B({0xFE})}, S::OutValue<int>([](Api& a, int* v) { return a.Get3504(v); }), "true 254",
         R(0x3504, 1)},
        {"Set3505 low byte", {}, S::Ok([](Api& a) { return a.Set3505(0x102); }), "true", C(0x3505), B({2})},
        {"Get3506", {B({2})}, S::OutValue<bool>([](Api& a, bool* v) { return a.Get3506(v); }), "true 1", R(0x3506, 1)},
        {"Set3507 normalised", {}, S::Ok([](Api& a) { return a.Set3507(0x100); }), "true", C(0x3507), B({1})},
        {"Get3FDC", {D({6})}, S::OutValue<int>([](Api& a, int* v) { return a.Get3FDC(v); }), "true 6", R(0x3FDC, 4)},
        {"Set3FDD", {}, S::Ok([](Api& a) { return a.Set3FDD(6); }), "true", CD(0x3FDD), D({6})},
        {"Send3FDA", {}, S::Ok([](Api& a) { return a.Send3FDA(); }), "true", C(0x3FDA), NONE},
        {"Send3FD9", {}, S::Ok([](Api& a) { return a.Send3FD9(); }), "true", C(0x3FD9), NONE},
        {"Get3FD8", {B({0x80})}, S::OutValue<int>([](Api& a, int* v) { return a.Get3FD8(v); }), "true 128",
         R(0x3FD8, 1)},
        {"Send3FD7", {}, S::Ok([](Api& a) { return a.Send3FD7(); }), "true", C(0x3FD7), NONE},
        {"Send3FE0", {}, S::Ok([](Api& a) { return a.Send3FE0(); }), "true", C(0x3FE0), NONE},
        {"Set3FDF low 16 bits", {}, S::Ok([](Api& a) { return a.Set3FDF(-2); }), "true", C(0x3FDF), W({0xFFFE})},
    };

    // Pairs of triples, and single values with their completed writes.
    const struct
    {
        const char* name;
        std::uint16_t read;
        std::uint16_t write;
        // Since C++17 noexcept is part of the type, so a slot that lost it would no longer compile
        // in this table.
        bool (Api::*get)(int*, int*) noexcept;
        bool (Api::*set)(const int*, const int*) noexcept;
    } triples[] = {
        {"3FF8/3FF9", 0x3FF8, 0x3FF9, &Api::Get3FF8, &Api::Set3FF9},
        {"3FF6/3FF7", 0x3FF6, 0x3FF7, &Api::Get3FF6, &Api::Set3FF7},
        {"3FFC/3FFD", 0x3FFC, 0x3FFD, &Api::Get3FFC, &Api::Set3FFD},
        {"3FFA/3FFB", 0x3FFA, 0x3FFB, &Api::Get3FFA, &Api::Set3FFB},
    };
    for (const auto& t : triples)
    {
        // The lambdas run after the loop, inside RunModelCases, so they hold their own copies of
        // the member pointers and not a reference to the loop variable.
        const auto get = t.get;
        const auto set = t.set;
        // The two triples are the halves of one array of six, so the 24 bytes of a single reply
        // must land in order: the first three numbers at v, the next three at v + 3.
        cases.push_back({t.name, {REC_WIRE}, S::ReadN([get](Api& a, int* v) { return (a.*get)(v, v + 3); }), REC_READ,
                         R(t.read, 24)});
        cases.push_back({t.name, {}, S::Ok([set](Api& a) { return (a.*set)(FIRST, SECOND); }), "true", CD(t.write),
                         D({1, -2, 3, 4, 5, -6})});
    }
    // One code cannot be derived from the other: what is read at 0x3FF0 is written at the next
    // code up, what is read at 0x3FE9 at the next one down.
    const struct
    {
        const char* name;
        std::uint16_t read;
        std::uint16_t write;
        bool (Api::*get)(int*) noexcept;
        bool (Api::*set)(int) noexcept;
    } singles[] = {
        {"3FF0/3FF1", 0x3FF0, 0x3FF1, &Api::Get3FF0, &Api::Set3FF1},
        {"3FEE/3FEF", 0x3FEE, 0x3FEF, &Api::Get3FEE, &Api::Set3FEF},
        {"3FE6/3FE7", 0x3FE6, 0x3FE7, &Api::Get3FE6, &Api::Set3FE7},
        {"3FE9/3FE8", 0x3FE9, 0x3FE8, &Api::Get3FE9, &Api::Set3FE8},
    };
    for (const auto& s : singles)
    {
        const auto get = s.get;
        const auto set = s.set;
        cases.push_back({s.name, {D({-7})}, S::OutValue<int>([get](Api& a, int* v) { return (a.*get)(v); }), "true -7",
                         R(s.read, 4)});
        cases.push_back({s.name, {}, S::Ok([set](Api& a) { return (a.*set)(-7); }), "true", CD(s.write), D({-7})});
    }
    RunModelCases(cases);
}

// The operations the Halvo model shares with the Vesko one.
TEST(HalvoControlAPITest, SharedOperationsSendTheirRequestsAndTakeTheirReplies)
{
    RunModelCases(S::SharedOperationCases());
}

TEST(HalvoControlAPITest, RecordsByType)
{
    std::vector<Case> cases;
    // Types 2, 3, 4 and 8 follow a pattern, 0x3200 plus the type for the read and 0x3333 plus the
    // type for the write: type 8 gives 0x3208 and 0x333B. Type 1 lies outside it with 0x3106 and
    // 0x3107, so a single formula would break it.
    const struct
    {
        int type;
        std::uint16_t read;
        std::uint16_t write;
    } types[] = {{1, 0x3106, 0x3107}, {2, 0x3202, 0x3335}, {3, 0x3203, 0x3336}, {4, 0x3204, 0x3337},
                 {8, 0x3208, 0x333B}};
    for (const auto& t : types)
    {
        const int type = t.type;
        cases.push_back({"read", {REC_WIRE}, S::ReadN([type](Api& a, int* v) { return a.GetRecordByType(type, v); }),
                         REC_READ, R(t.read, 24)});
        cases.push_back({"write", {}, S::Ok([type](Api& a) { return a.SetRecordByType(type, REC.data()); }), "true",
                         CD(t.write), REC_WIRE});
    }
    for (int type : {0, 9, -1})
    {
        // A reply is at hand, yet no exchange may take place and the six cells must keep their 77.
        cases.push_back({"no such type", {REC_WIRE}, S::ReadN([type](Api& a, int* v) { return a.GetRecordByType(type, v); }),
                         "false 77 77 77 77 77 77", ""});
        cases.push_back({"no such type", {}, S::Ok([type](Api& a) { return a.SetRecordByType(type, REC.data()); }),
                         "false", ""});
    }
    RunModelCases(cases);
}

TEST(HalvoControlAPITest, StatusBlockWholeOrStatusWordsOnly)
{
    RunModelCases(S::StatusBlockCases());
}

TEST(HalvoControlAPITest, FamiliesListsTextsAndBitTables)
{
    // Makes a call for a given maxCount. The head and the values start at 77, so cells beyond the
    // count or the device's list stay visible in the result.
    const auto list = [](int maxCount) {
        return [maxCount](Api& a) {
            int head = 77;
            std::array<int, 4> values{77, 77, 77, 77};
            // The device's list length is read first, at 0x3F03, and sets the size of the second
            // read: length 3 gives 4 * (1 + 3) = 16 bytes, the head and three values, at 0x3CFF +
            // 1 = 0x3D00. maxCount limits what is copied, not what is read, so with 2 the third
            // value arrives and is dropped.
            const bool ok = a.GetList3CFF(1, &head, values.data(), maxCount);
            return Out(ok, {head, values[0], values[1], values[2], values[3]});
        };
    };
    const auto text = [](int len) {
        return [len](Api& a) {
            char buffer[8] = "old";
            // The text length is read first, at 0x3F04, and the text then at 0x3AFF + 2 = 0x3B01.
            // The result ends at the first NUL, so the five bytes H, i, NUL, x, y give Hi. The
            // buffer needs room for a closing NUL: two characters fit in 3, but with 2 the call
            // fails and the old content stays.
            const bool ok = a.GetString3AFF(2, buffer, len);
            return Out(ok) + " " + buffer;
        };
    };
    const auto bits = [](int count) {
        return [count](Api& a) {
            // 7 is neither bit value, so a row that was not written can be told from a 0 or a 1.
            // Each row has room for one column only.
            char row[3] = {7, 7, 7};
            char* rows[3] = {&row[0], &row[1], &row[2]};
            // The reads run in a fixed order: the number of rows, the number of columns, then the
            // bits, 2 * 4 = 8 of them in one byte. In 0xA5 bit 0 is 1 and bit 4, where the second
            // row starts, is 0, which gives 1 and 0. Asking for a third row leaves its 7 in place.
            const bool ok = a.GetBits3F00(rows, count);
            return Out(ok, {row[0], row[1], row[2]});
        };
    };
    RunModelCases({
        {"list cut to the caller's count", {B({3}), D({9, 1, -2, 3})}, list(2), "true 9 1 -2 77 77",
         R(0x3F03, 1) + " " + R(0x3D00, 16)},
        {"list shorter than the caller's count", {B({3}), D({9, 1, -2, 3})}, list(4), "true 9 1 -2 3 77",
         R(0x3F03, 1) + " " + R(0x3D00, 16)},
        {"list head only", {B({3}), D({9, 1, -2, 3})}, [](Api& a) {
             int head = 0;
             // Null values are accepted with a count of 0, whereas a count of 1 is refused in the
             // argument test below. The whole list is still read.
             const bool ok = a.GetList3CFF(1, &head, nullptr, 0);
             return Out(ok, {head});
         },
         "true 9", R(0x3F03, 1) + " " + R(0x3D00, 16)},
        {"list written", {B({4})}, S::Ok([](Api& a) {
             // Two values are given but the device's list holds four, so the rest is filled with
             // zeros: head 9, then 1, 2, 0, 0. List 256 goes to 0x3DFF + 256 = 0x3EFF.
             const int values[2] = {1, 2};
             return a.SetList3DFF(256, 9, values, 2);
         }),
         "true", R(0x3F03, 1) + " " + CD(0x3EFF), D({9, 1, 2, 0, 0})},
        {"text that fits", {B({5}), Text({'H', 'i', 0, 'x', 'y'})}, text(8), "true Hi",
         R(0x3F04, 1) + " " + R(0x3B01, 5)},
        {"text with its NUL exactly", {B({2}), Text("Hi")}, text(3), "true Hi", R(0x3F04, 1) + " " + R(0x3B01, 2)},
        {"text longer than the buffer is not cut", {B({2}), Text("Hi")}, text(2), "false old",
         R(0x3F04, 1) + " " + R(0x3B01, 2)},
        {"text written", {B({4})}, S::Ok([](Api& a) { return a.SetString3BFF(1, "ab"); }), "true",
         R(0x3F04, 1) + " " + CD(0x3C00), Text({'a', 'b', 0, 0})},
        // Two rows of four columns: bits 0-3 and 4-7 of 0xA5; only the first column of each row is passed on.
        {"bit table rows beyond the device's", {B({2}), B({4}), B({0xA5})}, bits(3), "true 1 0 7",
         R(0x3F02, 1) + " " + R(0x3F03, 1) + " " + R(0x3F00, 1)},
        {"bit table rows beyond the caller's", {B({2}), B({4}), B({0xA5})}, bits(1), "true 1 7 7",
         R(0x3F02, 1) + " " + R(0x3F03, 1) + " " + R(0x3F00, 1)},
        {"second bit table", {B({1}), B({1}), B({0x01})}, [](Api& a) {
             char row = 7;
             char* rows[1] = {&row};
             const bool ok = a.GetBits3F01(rows, 1);
             return Out(ok, {row});
         },
         "true 1", R(0x3F02, 1) + " " + R(0x3F03, 1) + " " + R(0x3F01, 1)},
    });
}

TEST(HalvoControlAPITest, BulkTextByTheTextBufferRule)
{
    RunModelCases(S::BulkTextCases());
}

TEST(HalvoControlAPITest, SendFileHandsTheFileToThePort)
{
    S::ExpectSendFileHandsTheFileToThePort(Model::Bind);
}

// Arguments that cannot be right fail before anything reaches the machine.
TEST(HalvoControlAPITest, RefusedArgumentsSendNothing)
{
    // The calls capture these locals by reference and run further down in this function, while the
    // locals still exist.
    int rec[6] = {};
    int value = 0;
    // Stays false, so the Get3506 call below passes null.
    bool flag = false;
    char buffer[8] = {};
    char row = 0;
    // The first row is usable and the second null, so a count of 2 has to be refused by looking at
    // the later row too.
    char* rows[2] = {&row, nullptr};
    std::vector<S::Refusal> calls = S::SharedRefusals();
    // Together with the accepted calls above, these mark the limits: entries 1 and 64 work while 0
    // and 65 fail, and list 256 works while 257 fails. Get3008 takes a count of 4 but not 5; rec
    // has six cells, so 5 is refused by the slot's own limit and not for lack of room.
    const std::vector<S::Refusal> own = {
        {"GetScanResult null", [&](Api& a) { return a.GetScanResult(nullptr, rec); }},
        {"Get0280 null", [](Api& a) { return a.Get0280(nullptr); }},
        {"Set0281 null", [](Api& a) { return a.Set0281(nullptr); }},
        {"Set0285 null", [](Api& a) { return a.Set0285(nullptr); }},
        {"Get3FF8 null", [&](Api& a) { return a.Get3FF8(rec, nullptr); }},
        {"Set3FF9 null", [&](Api& a) { return a.Set3FF9(nullptr, rec); }},
        {"Get3FF2 null", [&](Api& a) { return a.Get3FF2(&value, &value, nullptr); }},
        {"Get3FF0 null", [](Api& a) { return a.Get3FF0(nullptr); }},
        {"Set3FE4 null", [](Api& a) { return a.Set3FE4(nullptr); }},
        {"Get0327 null", [](Api& a) { return a.Get0327(nullptr); }},
        {"Get3008 null", [](Api& a) { return a.Get3008(nullptr, 2); }},
        {"Get3008 count 0", [&](Api& a) { return a.Get3008(rec, 0); }},
        {"Get3008 count 5", [&](Api& a) { return a.Get3008(rec, 5); }},
        {"Get3008 count -1", [&](Api& a) { return a.Get3008(rec, -1); }},
        {"Get3600 64", [&](Api& a) { return a.Get3600(64, rec); }},
        {"Set3640 -1", [](Api& a) { return a.Set3640(-1, 1, 2, 3); }},
        {"Get3682 null", [](Api& a) { return a.Get3682(nullptr); }},
        {"Get3684Entry 65", [&](Api& a) { return a.Get3684Entry(65, &value, &value); }},
        {"Get3684Entry 0", [&](Api& a) { return a.Get3684Entry(0, &value, &value); }},
        {"Set36C4Entry 65", [](Api& a) { return a.Set36C4Entry(65, 1, 2); }},
        {"GetList3CFF 0", [&](Api& a) { return a.GetList3CFF(0, &value, rec, 6); }},
        {"GetList3CFF null head", [&](Api& a) { return a.GetList3CFF(1, nullptr, rec, 6); }},
        {"GetList3CFF null values", [&](Api& a) { return a.GetList3CFF(1, &value, nullptr, 1); }},
        {"GetList3CFF negative count", [&](Api& a) { return a.GetList3CFF(1, &value, rec, -1); }},
        {"SetList3DFF 257", [&](Api& a) { return a.SetList3DFF(257, 0, rec, 1); }},
        {"SetList3DFF null values", [](Api& a) { return a.SetList3DFF(1, 0, nullptr, 1); }},
        {"SetList3DFF negative count", [&](Api& a) { return a.SetList3DFF(1, 0, rec, -1); }},
        {"GetString3AFF null", [](Api& a) { return a.GetString3AFF(1, nullptr, 8); }},
        {"GetString3AFF negative length", [&](Api& a) { return a.GetString3AFF(1, buffer, -1); }},
        {"GetString3AFF 257", [&](Api& a) { return a.GetString3AFF(257, buffer, 8); }},
        {"SetString3BFF null", [](Api& a) { return a.SetString3BFF(1, nullptr); }},
        {"SetString3BFF 0", [](Api& a) { return a.SetString3BFF(0, "a"); }},
        {"GetBits3F00 null rows", [](Api& a) { return a.GetBits3F00(nullptr, 1); }},
        {"GetBits3F00 a null row", [&](Api& a) { return a.GetBits3F00(rows, 2); }},
        {"GetBits3F01 negative count", [&](Api& a) { return a.GetBits3F01(rows, -1); }},
        {"Get3F04 null", [](Api& a) { return a.Get3F04(nullptr); }},
        {"Get3504 null", [](Api& a) { return a.Get3504(nullptr); }},
        {"Get3506 null", [&](Api& a) { return a.Get3506(flag ? &flag : nullptr); }},
        {"Get3FD8 null", [](Api& a) { return a.Get3FD8(nullptr); }},
        {"GetRecordByType null", [](Api& a) { return a.GetRecordByType(1, nullptr); }},
        {"SetRecordByType null", [](Api& a) { return a.SetRecordByType(1, nullptr); }},
    };
    calls.insert(calls.end(), own.begin(), own.end());
    S::ExpectRefusedBeforeAnyExchange(calls, Model::Bind);
    // The usable row was passed along with the null one and must not have been written before the
    // refusal.
    EXPECT_EQ(row, 0);
}

TEST(HalvoControlAPITest, ValueReadsGiveMinusOneOnFailure)
{
    // Builds a case's setup step, which makes the fake port fail the given code.
    const auto refused = [](std::uint16_t code) { return [code](CFakeRemotePort& p) { p.failOut = {code}; }; };
    RunModelCases(S::ValueFailureCases());
    // The first two slots return the value itself, with no separate success flag, so -1 stands for
    // failure. Get3684 reads one unsigned byte, so its real values cannot be mistaken for it. The
    // last row fails through a short reply: two words need 4 bytes and 2 arrive. No cell is then
    // written, neither the word that did arrive nor the zeros that fill unused cells on success.
    RunModelCases({
        {"Get3A11", {}, S::Value([](Api& a) { return a.Get3A11(); }), "-1", "L O3A11 U", std::nullopt, refused(0x3A11)},
        {"Get3684", {}, S::Value([](Api& a) { return a.Get3684(); }), "-1", "L O3684 U", std::nullopt, refused(0x3684)},
        {"Get3008 failing leaves the values", {W({1})}, S::ReadN<4>([](Api& a, int* v) { return a.Get3008(v, 2); }),
         "false 77 77 77 77", R(0x3008, 2)},
    });
}

TEST(HalvoControlAPITest, NoControllerFailsEverySlotButTheVersion)
{
    HalvoControlAPI& model = Model::Unbound();
    // The version is answered without a controller, so it is the one call here that has to
    // succeed.
    EXPECT_STREQ(model.GetVersion(), "V051");
    S::ExpectSharedOperationsFailWithoutController(model);
}

} // namespace
