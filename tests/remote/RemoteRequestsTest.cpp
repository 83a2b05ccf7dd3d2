/*
 * Drives the remote controller against a scripted device and compares three things: the text built
 * from a call's result and outputs, the trace of requests on the port, and the payload sent. Most
 * tests are tables. A row names a case and gives the replies to queue, the call, the expected
 * result text, the expected trace and, where it matters, the payload and a step that prepares the
 * fake port. Small adapters turn reads of different shapes into that one text form, so a single
 * runner serves the tables. Tests that need a hung command, a partial block or bulk pieces build
 * their own machine and inspect it directly.
 */
#include "remote/FailureReport.h"
#include "remote/MillingRemoteController.h"
#include "tests/support/RequestScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace request_script;

using Controller = CMillingRemoteController;
using Machine = ScriptedMachine;

// A text read's result and the text.
std::function<std::string(Controller&)> TextRead(std::function<bool(Controller&, std::string&)> read)
{
    // The text starts as "old" so that a failed read shows whether it touched the caller's string:
    // the family tests expect "false old" when the reply is refused. The reader is captured by
    // value because the returned function outlives this call.
    return [read](Controller& c) {
        std::string text = "old";
        const bool ok = read(c, text);
        return Out(ok) + " " + text;
    };
}

// A read into one out-parameter: its result and the value.
template <typename T>
std::function<std::string(Controller&)> ValueRead(std::function<bool(Controller&, T*)> read)
{
    // The widening to long long makes the value print as a number whatever T is: a std::uint8_t of
    // 254 appears as 254 rather than as a character, and a bool as 0 or 1. The value starts at
    // zero, so a reply of zero cannot be told from an output left alone; such a case needs its own
    // lambda.
    return [read](Controller& c) {
        T value{};
        const bool ok = read(c, &value);
        return Out(ok, {static_cast<long long>(value)});
    };
}

// A read of a six-axis record: its result and the record.
std::function<std::string(Controller&)> RecordRead(std::function<bool(Controller&, int*)> read)
{
    // The controller gets a bare pointer without a length, so the buffer must hold all six axes.
    // Success and values end up in one string, which lets a row compare both at once.
    return [read](Controller& c) {
        Record values{};
        const bool ok = read(c, values.data());
        return Out(ok, Values(values.data(), 6));
    };
}

using RequestCase = TRequestCase<Controller>;

// The lambda tells the shared runner which object of the scripted machine the calls are made on;
// the rows themselves see just the controller.
void RunRequestCases(const std::vector<RequestCase>& cases)
{
    RunScriptedCases(cases, [](Machine& m) -> Controller& { return m.controller; });
}

// Arguments wider than their field are handled in two ways, and the rows pin down which request
// does which. Set0258 and Set3006 clamp to a byte, so 300 becomes 255 and -5 becomes 0. Others
// keep the low bits: Set029A sends 0xFE for 0x1FE, and Set0262 sends the word 0x2345 for 0x12345.
// Swapping one way for the other would change what the device receives without any error being
// returned.
TEST(RemoteRequestsTest, WritesSendTheirCodeAndPayloadInTheDevicesByteOrder)
{
    // An expected payload without elements, for requests that consist of their code alone.
    // Spelling it out makes the row state that nothing is sent along with the code.
    const Wire none(1, {});
    // Indexed requests add the index to a base code, and the families do not start counting at the
    // same number. Work offset 54 maps to 0x3336 and 59 to 0x333B; extended offset 1 maps to
    // 0x333C, so 300 is 0x333C + 299 = 0x3467. Set347B and Set3640 count from 0 (0x347B + 15 =
    // 0x348A), while Set36C4Entry counts from 1 on base 0x36C4, giving 0x3704 for 64. The first
    // and last rows guard both ends of this arithmetic.
    RunRequestCases({
        // General requests.
        {"Set023F", {}, [](Controller& c) { return Out(c.Set023F(-2)); }, "true", C(0x023F), D({-2})},
        {"Set0240", {}, [](Controller& c) { return Out(c.Set0240(0x01020304)); }, "true", C(0x0240), D({0x01020304})},
        {"Set0241", {}, [](Controller& c) { return Out(c.Set0241(5)); }, "true", C(0x0241), D({5})},
        {"Set0275", {}, [](Controller& c) { return Out(c.Set0275(6)); }, "true", C(0x0275), D({6})},
        {"Set0258 above a byte", {}, [](Controller& c) { return Out(c.Set0258(300)); }, "true", C(0x0258), B({255})},
        {"Set0258 below zero", {}, [](Controller& c) { return Out(c.Set0258(-5)); }, "true", C(0x0258), B({0})},
        {"Set0258 in range", {}, [](Controller& c) { return Out(c.Set0258(7)); }, "true", C(0x0258), B({7})},
        {"Set029A low byte", {}, [](Controller& c) { return Out(c.Set029A(0x1FE)); }, "true", C(0x029A), B({0xFE})},
        {"Send0270 set", {}, [](Controller& c) { return Out(c.Send0270(true)); }, "true", C(0x0270), none},
        {"Send0270 clear", {}, [](Controller& c) { return Out(c.Send0270(false)); }, "true", C(0x0271), none},
        {"Send0272", {}, [](Controller& c) { return Out(c.Send0272()); }, "true", C(0x0272), none},
        {"Send0273", {}, [](Controller& c) { return Out(c.Send0273()); }, "true", C(0x0273), none},
        {"Send0274", {}, [](Controller& c) { return Out(c.Send0274()); }, "true", C(0x0274), none},
        {"Send029B", {}, [](Controller& c) { return Out(c.Send029B()); }, "true", C(0x029B), none},
        {"Send02C4", {}, [](Controller& c) { return Out(c.Send02C4()); }, "true", C(0x02C4), none},
        {"Send02E6", {}, [](Controller& c) { return Out(c.Send02E6()); }, "true", C(0x02E6), none},
        {"Send0276Value2", {}, [](Controller& c) { return Out(c.Send0276Value2()); }, "true", C(0x0276), B({2})},
        {"Send0276Value3", {}, [](Controller& c) { return Out(c.Send0276Value3()); }, "true", C(0x0276), B({3})},
        {"Send0276Value255", {}, [](Controller& c) { return Out(c.Send0276Value255()); }, "true", C(0x0276), B({255})},
        {"Set0279 bare", {}, [](Controller& c) {
             // The expected trace is the plain O0279, with no L or U around it and nothing after
             // it, so this request goes out without the lock that other requests take.
             return Out(c.Set0279(0x01020304));
         }, "true", "O0279", D({0x01020304})},
        {"Set0290", {}, [](Controller& c) { return Out(c.Set0290(1, -2, 3)); }, "true", C(0x0290),
         D({1, -2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        // Axes.
        {"Set0281", {}, [](Controller& c) {
             // Ratios are passed as deviations from one in millionths and sent as fractions: six
             // numerators of 1000000 plus the deviation, then six denominators of 1000000. So -250
             // becomes 999750 and 1000000 becomes 2000000. Get0280 performs the inverse.
             const int ratios[6] = {-250, 0, 500, 1, -1, 1000000};
             return Out(c.Set0281(ratios));
         },
         "true", CD(0x0281),
         D({999750, 1000000, 1000500, 1000001, 999999, 2000000, 1000000, 1000000, 1000000, 1000000, 1000000, 1000000})},
        {"Set0285", {}, [](Controller& c) { return Out(c.Set0285(REC.data())); }, "true", CD(0x0285), REC_WIRE},
        {"Set0260", {}, [](Controller& c) { return Out(c.Set0260(REC.data(), 0x1234)); }, "true", C(0x0260),
         W({0x1234, 0}) + REC_WIRE},
        {"Set0262", {}, [](Controller& c) { return Out(c.Set0262(REC.data(), 0x12345)); }, "true", C(0x0262),
         W({0x2345, 0}) + REC_WIRE},
        {"Move", {}, [](Controller& c) { return Out(c.Move(REC.data(), -1)); }, "true", C(0x0263),
         W({0xFFFF, 0}) + REC_WIRE},
        {"Scan", {}, [](Controller& c) { return Out(c.Scan(REC.data(), 5, 0x0102)); }, "true", C(0x0264),
         W({5, 0x0102}) + REC_WIRE},
        {"Send3A10", {}, [](Controller& c) { return Out(c.Send3A10()); }, "true", C(0x3A10), none},
        {"Set3A12", {}, [](Controller& c) { return Out(c.Set3A12(-9)); }, "true", CD(0x3A12), D({-9})},
        {"Set3505", {}, [](Controller& c) { return Out(c.Set3505(0x102)); }, "true", C(0x3505), B({2})},
        {"Set3507 set", {}, [](Controller& c) { return Out(c.Set3507(true)); }, "true", C(0x3507), B({1})},
        {"Set3507 clear", {}, [](Controller& c) { return Out(c.Set3507(false)); }, "true", C(0x3507), B({0})},
        {"Set3500", {}, [](Controller& c) { return Out(c.Set3500(0x12345)); }, "true", C(0x3500), W({0x2345})},
        {"Set3501", {}, [](Controller& c) { return Out(c.Set3501(1, -1)); }, "true", C(0x3501), W({1, 0xFFFF})},
        // Milling.
        {"SetOrigin", {}, [](Controller& c) { return Out(c.SetOrigin(REC.data())); }, "true", CD(0x3107), REC_WIRE},
        {"SetExternalOffset", {}, [](Controller& c) { return Out(c.SetExternalOffset(REC.data())); }, "true",
         CD(0x3335), REC_WIRE},
        {"SetWorkOffset 54", {}, [](Controller& c) { return Out(c.SetWorkOffset(54, REC.data())); }, "true",
         CD(0x3336), REC_WIRE},
        {"SetWorkOffset 59", {}, [](Controller& c) { return Out(c.SetWorkOffset(59, REC.data())); }, "true",
         CD(0x333B), REC_WIRE},
        {"SetExtendedWorkOffset 1", {}, [](Controller& c) { return Out(c.SetExtendedWorkOffset(1, REC.data())); },
         "true", CD(0x333C), REC_WIRE},
        {"SetExtendedWorkOffset 300", {}, [](Controller& c) { return Out(c.SetExtendedWorkOffset(300, REC.data())); },
         "true", CD(0x3467), REC_WIRE},
        {"Set3002", {}, [](Controller& c) { return Out(c.Set3002(11)); }, "true", C(0x3002), D({11})},
        {"Set3004", {}, [](Controller& c) { return Out(c.Set3004(-12)); }, "true", C(0x3004), D({-12})},
        {"Set3006 above a byte", {}, [](Controller& c) { return Out(c.Set3006(256)); }, "true", C(0x3006), B({255})},
        {"Set3006 below zero", {}, [](Controller& c) { return Out(c.Set3006(-1)); }, "true", C(0x3006), B({0})},
        {"Send3007", {}, [](Controller& c) { return Out(c.Send3007()); }, "true", C(0x3007), none},
        {"Send0337", {}, [](Controller& c) { return Out(c.Send0337()); }, "true", CD(0x0337), none},
        {"Set3101", {}, [](Controller& c) { return Out(c.Set3101(0x1AB)); }, "true", CD(0x3101), B({0xAB})},
        {"Set3201", {}, [](Controller& c) { return Out(c.Set3201(1, 2, 0x103)); }, "true", CD(0x3201), B({1, 2, 3})},
        {"Set3469", {}, [](Controller& c) { return Out(c.Set3469(0x102)); }, "true", C(0x3469), B({2})},
        {"Set347B", {}, [](Controller& c) { return Out(c.Set347B(2, 7)); }, "true", CD(0x347D), D({7})},
        {"Set347B last", {}, [](Controller& c) { return Out(c.Set347B(15, 7)); }, "true", CD(0x348A), D({7})},
        {"Set3502", {}, [](Controller& c) { return Out(c.Set3502(1, 2, -3)); }, "true", C(0x3502), W({1, 2, 0xFFFD})},
        {"Set3640", {}, [](Controller& c) { return Out(c.Set3640(1, REC.data())); }, "true", CD(0x3641),
         D({1, -2, 3})},
        {"Set3640 last", {}, [](Controller& c) { return Out(c.Set3640(63, REC.data())); }, "true", CD(0x367F),
         D({1, -2, 3})},
        {"Set3680", {}, [](Controller& c) { return Out(c.Set3680(0x1FF)); }, "true", C(0x3680), B({0xFF})},
        {"Set3681", {}, [](Controller& c) { return Out(c.Set3681(true)); }, "true", C(0x3681), B({1})},
        {"Set3683", {}, [](Controller& c) { return Out(c.Set3683(13)); }, "true", CD(0x3683), D({13})},
        {"Set36C4Entry 1", {}, [](Controller& c) { return Out(c.Set36C4Entry(1, 0x104, 5)); }, "true", CD(0x36C5),
         B({4, 5})},
        {"Set36C4Entry 64", {}, [](Controller& c) { return Out(c.Set36C4Entry(64, 1, 2)); }, "true", CD(0x3704),
         B({1, 2})},
    });
}

// The number in each expected read is the size of the reply in bytes, so it also checks the field
// widths: two 32-bit values give 8, a six-axis record 24. Text replies may be longer than the text
// they yield, as the four bytes 'A', 'B', 0, 'x' read as "AB".
TEST(RemoteRequestsTest, ReadsTakeTheirRepliesInTheDevicesByteOrder)
{
    // The read families have bases of their own, separate from those of the matching writes.
    // GetString0101 counts from 0, so 254 is 0x01FF. Extended work offset 300 is 0x3209 + 299 =
    // 0x3334, and Get3684Entry 64 is 0x3684 + 64 = 0x36C4.
    RunRequestCases({
        // General requests.
        {"GetString0101 first", {Text({'A', 'B', 0, 'x'})},
         TextRead([](Controller& c, std::string& t) { return c.GetString0101(t, 0); }),
         "true AB", R(0x0101, 4)},
        {"GetString0101 last", {Text("Z")},
         TextRead([](Controller& c, std::string& t) { return c.GetString0101(t, 254); }),
         "true Z", R(0x01FF, 1)},
        {"GetString0200", {Text("V1")},
         TextRead([](Controller& c, std::string& t) { return c.GetString0200(t); }),
         "true V1", R(0x0200, 2)},
        {"GetString0202", {Text("V2")},
         TextRead([](Controller& c, std::string& t) { return c.GetString0202(t); }),
         "true V2", R(0x0202, 2)},
        {"GetString0211", {Text("V3")},
         TextRead([](Controller& c, std::string& t) { return c.GetString0211(t); }),
         "true V3", R(0x0211, 2)},
        {"Get0207", {D({-7})}, ValueRead<int>(&Controller::Get0207), "true -7", R(0x0207, 4)},
        {"Get0230", {D({0x01020304})}, ValueRead<int>(&Controller::Get0230),
         "true 16909060", R(0x0230, 4)},
        {"Get023A", {D({8})}, ValueRead<int>(&Controller::Get023A), "true 8", R(0x023A, 4)},
        {"Get02A3", {D({0x12345678})}, [](Controller& c) { return std::to_string(c.Get02A3()); }, "305419896",
         R(0x02A3, 4)},
        {"Get02A4", {D({-2})}, [](Controller& c) { return std::to_string(c.Get02A4()); }, "-2", R(0x02A4, 4)},
        {"Get02A5", {D({9})}, [](Controller& c) { return std::to_string(c.Get02A5()); }, "9", R(0x02A5, 4)},
        {"Get0248 direct", {}, [](Controller& c) {
             // This read sends no request first: the trace shows a single input of 8 bytes, two
             // 32-bit values, under the lock. The reply therefore comes from directReplies instead
             // of the queue, and the set-up step must encode it in the byte order the port is
             // running with.
             int a = 0, b = 0;
             const bool ok = c.Get0248(&a, &b);
             return Out(ok, {a, b});
         },
         "true 5 -6", "L I0248:8 U", std::nullopt,
         [](CFakeRemotePort& p) { p.directReplies[0x0248] = D({5, -6}).Encode(p.bigEndian); }},
        {"Get02C3", {W({0x0102, 0xA0B0})}, [](Controller& c) {
             // The second word has its top bit set, so 0xA0B0 must come back as 41136; a sign
             // extension on the way would make it negative. The unequal bytes of both words also
             // expose a missed or doubled swap.
             std::uint16_t a = 0, b = 0;
             const bool ok = c.Get02C3(&a, &b);
             return Out(ok, {a, b});
         },
         "true 258 41136", R(0x02C3, 4)},
        {"Get02C8", {W({3, 4})}, [](Controller& c) {
             std::uint16_t a = 0, b = 0;
             const bool ok = c.Get02C8(&a, &b);
             return Out(ok, {a, b});
         },
         "true 3 4", R(0x02C8, 4)},
        // Axes.
        {"GetCurrentPosition", {REC_WIRE}, RecordRead(&Controller::GetCurrentPosition), REC_READ, R(0x0251, 24)},
        {"Get0252", {REC_WIRE}, RecordRead(&Controller::Get0252), REC_READ, R(0x0252, 24)},
        {"Get0253", {REC_WIRE}, RecordRead(&Controller::Get0253), REC_READ, R(0x0253, 24)},
        {"Get0284", {REC_WIRE}, RecordRead(&Controller::Get0284), REC_READ, R(0x0284, 24)},
        {"Get34F6", {REC_WIRE}, RecordRead(&Controller::Get34F6), REC_READ, R(0x34F6, 24)},
        {"Get34F7", {REC_WIRE}, RecordRead(&Controller::Get34F7), REC_READ, R(0x34F7, 24)},
        {"GetLimits", {D({-1, -2, -3, -4, -5, -6, 1, 2, 3, 4, 5, 6})}, [](Controller& c) {
             // The 48-byte reply holds all six lower limits first and then the six upper ones, not
             // pairs per axis. Giving the two halves opposite signs makes an interleaved or
             // exchanged read visible.
             Record lower{}, upper{};
             const bool ok = c.GetLimits(lower.data(), upper.data());
             std::vector<long long> all = Values(lower.data(), 6);
             for (int v : upper)
                 all.push_back(v);
             return Out(ok, all);
         },
         "true -1 -2 -3 -4 -5 -6 1 2 3 4 5 6", R(0x025B, 48)},
        {"GetScanResult", {D({-9}) + REC_WIRE}, [](Controller& c) {
             // The result code comes before the record in the same reply, 4 + 24 = 28 bytes, so an
             // offset wrong by one value would shift every axis.
             int result = 0;
             Record v{};
             const bool ok = c.GetScanResult(&result, v.data());
             std::vector<long long> all{result};
             for (int x : v)
                 all.push_back(x);
             return Out(ok, all);
         },
         "true -9 1 -2 3 -40000 500000 2147483647", R(0x3503, 28)},
        {"Get0280",
         // Deviations of 1000500/1000000, 999750/1000000, 2/3 and -2/3 (rounded), 0/5 and the
         // lowest quotient whose deviation still fits.
         {D({1000500, 999750, 2, -2, 0, INT_MIN + 1000000, 1000000, 1000000, 3, 3, 5, 1000000})},
         [](Controller& c) {
             // Value i is numerator i over denominator i + 6, scaled to millionths, rounded, minus
             // 1000000. For 2/3 that is 666667 - 1000000 = -333333, and for -2/3 it is -666667 -
             // 1000000 = -1666667. The last axis has the numerator INT_MIN + 1000000, which lands
             // exactly on INT_MIN.
             Record r{};
             const bool ok = c.Get0280(r.data());
             return Out(ok, Values(r.data(), 6));
         },
         "true 500 -250 -333333 -1666667 -1000000 -2147483648", R(0x0280, 48)},
        {"Get3A11", {D({44})}, [](Controller& c) { return std::to_string(c.Get3A11()); }, "44", R(0x3A11, 4)},
        {"Get3504", {B({0xFE})}, ValueRead<std::uint8_t>(&Controller::Get3504), "true 254",
         R(0x3504, 1)},
        {"Get3506 nonzero", {B({2})}, ValueRead<bool>(&Controller::Get3506), "true 1",
         R(0x3506, 1)},
        {"Get3506 zero", {B({0})}, [](Controller& c) {
             // The flag starts as true so that the expected 0 proves the read stored false. With
             // the zero start of ValueRead this row would pass even if nothing were written.
             bool v = true;
             const bool ok = c.Get3506(&v);
             return Out(ok, {v});
         },
         "true 0", R(0x3506, 1)},
        // Milling.
        {"GetOrigin", {REC_WIRE}, RecordRead(&Controller::GetOrigin), REC_READ, R(0x3106, 24)},
        {"GetExternalOffset", {REC_WIRE}, RecordRead(&Controller::GetExternalOffset), REC_READ, R(0x3202, 24)},
        {"GetWorkOffset 54", {REC_WIRE}, RecordRead([](Controller& c, int* v) { return c.GetWorkOffset(54, v); }),
         REC_READ, R(0x3203, 24)},
        {"GetWorkOffset 59", {REC_WIRE}, RecordRead([](Controller& c, int* v) { return c.GetWorkOffset(59, v); }),
         REC_READ, R(0x3208, 24)},
        {"GetExtendedWorkOffset 1", {REC_WIRE},
         RecordRead([](Controller& c, int* v) { return c.GetExtendedWorkOffset(1, v); }),
         REC_READ, R(0x3209, 24)},
        {"GetExtendedWorkOffset 300", {REC_WIRE},
         RecordRead([](Controller& c, int* v) { return c.GetExtendedWorkOffset(300, v); }),
         REC_READ, R(0x3334, 24)},
        {"Get3000", {D({-3})}, [](Controller& c) { return std::to_string(c.Get3000()); }, "-3", R(0x3000, 4)},
        {"Get3001", {D({3})}, [](Controller& c) { return std::to_string(c.Get3001()); }, "3", R(0x3001, 4)},
        {"Get3003", {D({7, -8})}, [](Controller& c) {
             int a = 0, b = 0;
             const bool ok = c.Get3003(&a, &b);
             return Out(ok, {a, b});
         },
         "true 7 -8", R(0x3003, 8)},
        {"Get3005 byte 255 is not a failure", {B({0xFF})}, [](Controller& c) { return std::to_string(c.Get3005()); },
         "255", R(0x3005, 1)},
        {"Get3008", {W({1, 2, 0xFFFF})}, [](Controller& c) {
             // The count passed is in words, not bytes: 3 asks for a reply of 6 bytes. The word
             // 0xFFFF has to stay 65535.
             std::uint16_t v[3] = {};
             const bool ok = c.Get3008(v, 3);
             return Out(ok, {v[0], v[1], v[2]});
         },
         "true 1 2 65535", R(0x3008, 6)},
        {"Get0327", {D({-1, 7}) + W({1, 2, 3, 0xBEEF})}, [](Controller& c) {
             // The reply packs two 32-bit values and four 16-bit words into 16 bytes, with the
             // first word in a field of its own and the other three in an array. Each width needs
             // its own byte swap, so treating the record as plain 32-bit values would exchange
             // neighbouring words on one of the byte orders.
             Controller::Record0327 r;
             const bool ok = c.Get0327(&r);
             return Out(ok, {r.value0, r.value1, r.word0, r.words[0], r.words[1], r.words[2]});
         },
         "true -1 7 1 2 3 48879", R(0x0327, 16)},
        {"Get3100", {B({9})}, ValueRead<std::uint8_t>(&Controller::Get3100), "true 9",
         R(0x3100, 1)},
        {"Get3200", {B({1, 2, 3})}, [](Controller& c) {
             // The three outputs are separate bytes, so byte order plays no part here; the row
             // checks that they are handed out in the order of the reply.
             std::uint8_t a = 0, b = 0, d = 0;
             const bool ok = c.Get3200(&a, &b, &d);
             return Out(ok, {a, b, d});
         },
         "true 1 2 3", R(0x3200, 3)},
        {"Get346B", {D({-5})}, [](Controller& c) {
             // Index 5 counts from 0 on the base 0x346B, which gives the expected code 0x3470.
             int v = 0;
             const bool ok = c.Get346B(5, &v);
             return Out(ok, {v});
         }, "true -5",
         R(0x3470, 4)},
        {"Get3600", {D({1, -2, 3})}, [](Controller& c) {
             // An entry of this family holds three 32-bit values, 12 bytes, half the size of a
             // six-axis record; a caller's buffer of three is enough.
             int v[3] = {};
             const bool ok = c.Get3600(2, v);
             return Out(ok, Values(v, 3));
         },
         "true 1 -2 3", R(0x3602, 12)},
        {"Get3682", {D({12})}, ValueRead<int>(&Controller::Get3682), "true 12", R(0x3682, 4)},
        {"Get3684", {B({200})}, [](Controller& c) { return std::to_string(c.Get3684()); }, "200", R(0x3684, 1)},
        {"Get3684Entry 1", {B({4, 250})}, [](Controller& c) {
             // The reply bytes are widened to int without a sign, so 250 stays 250 instead of
             // turning into -6.
             int a = 0, b = 0;
             const bool ok = c.Get3684Entry(1, &a, &b);
             return Out(ok, {a, b});
         },
         "true 4 250", R(0x3685, 2)},
        {"Get3684Entry 64", {B({1, 2})}, [](Controller& c) {
             int a = 0, b = 0;
             return Out(c.Get3684Entry(64, &a, &b));
         },
         "true", R(0x36C4, 2)},
        {"Get3F02", {B({3})}, ValueRead<std::uint8_t>(&Controller::Get3F02), "true 3",
         R(0x3F02, 1)},
        {"Get3F03", {B({4})}, ValueRead<std::uint8_t>(&Controller::Get3F03), "true 4",
         R(0x3F03, 1)},
        {"Get3F04", {B({5})}, ValueRead<std::uint8_t>(&Controller::Get3F04), "true 5",
         R(0x3F04, 1)},
    });
}

// The sizes of texts and lists are not constants of the controller: it asks the device for the
// text length with 0x3F04, or for the list count with 0x3F03, and then transfers. The trace of
// each successful row thus has two parts in that order. Indexes run from 1 to 256, so
// GetString3AFF 1 is 0x3B00 and 256 is 0x3BFF, right below the first code of the next family.
TEST(RemoteRequestsTest, FamiliesAskTheirSizeBeforeEveryTransfer)
{
    // Captures the index by value and leaves the text handling to TextRead, so refused reads show
    // up as "false old".
    const auto getString = [](int n) {
        return TextRead([n](Controller& c, std::string& t) { return c.GetString3AFF(n, t); });
    };
    // Takes the text by value and keeps a copy in the returned function, which runs after the
    // row's temporary is gone.
    const auto setString = [](int n, std::string text) {
        return [n, text](Controller& c) { return Out(c.SetString3BFF(n, text)); };
    };
    // The starting values 77 and 100 separate three outcomes. A good read replaces the head and
    // appends to the list, "9 100 1 -2 3"; one without values gives "9 100"; a failed one must
    // leave "77 100".
    const auto getList = [](int n) {
        return [n](Controller& c) {
            int head = 77;
            std::vector<int> values{100};
            const bool ok = c.GetList3CFF(n, &head, values);
            std::vector<long long> all{head};
            all.insert(all.end(), values.begin(), values.end());
            return Out(ok, all);
        };
    };
    // The head is fixed at 9, which is why each expected list payload begins with 9 ahead of the
    // values.
    const auto setList = [](int n, std::vector<int> values) {
        return [n, values](Controller& c) { return Out(c.SetList3DFF(n, 9, values)); };
    };
    // A sent text keeps room for a closing NUL: with length 8, twelve letters are cut to seven
    // plus a zero. With length 3, "a" and a two-byte UTF-8 character would need four bytes with
    // the NUL, so the whole character is dropped and zeros fill the rest. A list's count leaves
    // out its head: count 3 means four 32-bit values, 16 bytes. Missing values are sent as zeros,
    // and surplus ones are left off.
    RunRequestCases({
        {"text to its first NUL", {B({5}), Text({'H', 'i', 0, 'x', 'y'})}, getString(1), "true Hi",
         R(0x3F04, 1) + " " + R(0x3B00, 5)},
        {"text filling its length", {B({3}), Text("abc")}, getString(256), "true abc",
         R(0x3F04, 1) + " " + R(0x3BFF, 3)},
        {"text shorter than its length", {B({8}), Text("abc")}, getString(1), "false old",
         R(0x3F04, 1) + " " + R(0x3B00, 3)},
        {"text of length 0", {B({0})}, getString(1), "false old", R(0x3F04, 1)},
        {"text cut to its length with a NUL", {B({8})}, setString(1, "ABCDEFGHIJKL"), "true",
         R(0x3F04, 1) + " " + CD(0x3C00), Text({'A', 'B', 'C', 'D', 'E', 'F', 'G', 0})},
        {"short text padded with zeros", {B({4})}, setString(256, "ab"), "true", R(0x3F04, 1) + " " + CD(0x3CFF),
         Text({'a', 'b', 0, 0})},
        {"text never cut inside a character", {B({3})}, setString(1, "a\xC3\xA9"), "true",
         R(0x3F04, 1) + " " + CD(0x3C00), Text({'a', 0, 0})},
        {"text of length 0 is not sent", {B({0})}, setString(1, "ab"), "false", R(0x3F04, 1)},
        {"list appended to the caller's values", {B({3}), D({9, 1, -2, 3})}, getList(1), "true 9 100 1 -2 3",
         R(0x3F03, 1) + " " + R(0x3D00, 16)},
        {"list without values", {B({0}), D({9})}, getList(256), "true 9 100", R(0x3F03, 1) + " " + R(0x3DFF, 4)},
        {"list reply too short", {B({3}), D({9, 1})}, getList(1), "false 77 100", R(0x3F03, 1) + " " + R(0x3D00, 8)},
        {"list padded with zeros", {B({4})}, setList(1, {1, 2}), "true", R(0x3F03, 1) + " " + CD(0x3E00),
         D({9, 1, 2, 0, 0})},
        {"list values beyond its count not sent", {B({1})}, setList(256, {1, 2, 3}), "true",
         R(0x3F03, 1) + " " + CD(0x3EFF), D({9, 1})},
        {"size not read", {}, setList(1, {1}), "false", "L O3F03 U", std::nullopt,
         [](CFakeRemotePort& p) { p.failOut = {0x3F03}; }},
    });
}

// An index that is off by one is still a valid code of something else. Set3640 with 64 would
// address 0x3680, which belongs to Set3680, and Get346B with 16 would address 0x347B, where
// Set347B starts. The range check therefore has to come before any traffic, as the device cannot
// tell such a request from an intended one.
TEST(RemoteRequestsTest, IndexOutsideItsFamilyFailsWithoutATransfer)
{
    // One record serves as output of the reads and input of the writes. It is captured by
    // reference, so a stray store by any of these calls remains visible until the check at the
    // end.
    Record rec = Untouched();
    // For bounded families the rows take the nearest index outside each end, such as 53 and 60 for
    // work offsets. The large Get346B index tests wrap-around: 0x3106 - 0x346B + 0x10000 is
    // 0xFC9B, and adding 0x346B gives 0x13106, whose low 16 bits are 0x3106. A check made after
    // narrowing the sum to a request code would miss it.
    const std::vector<std::pair<const char*, std::function<bool(Controller&)>>> calls = {
        {"GetString0101 -1", [](Controller& c) { std::string t; return c.GetString0101(t, -1); }},
        {"GetString0101 255", [](Controller& c) { std::string t; return c.GetString0101(t, 255); }},
        {"GetWorkOffset 53", [&](Controller& c) { return c.GetWorkOffset(53, rec.data()); }},
        {"GetWorkOffset 60", [&](Controller& c) { return c.GetWorkOffset(60, rec.data()); }},
        {"SetWorkOffset 53", [&](Controller& c) { return c.SetWorkOffset(53, rec.data()); }},
        {"SetWorkOffset 60", [&](Controller& c) { return c.SetWorkOffset(60, rec.data()); }},
        {"GetExtendedWorkOffset 0", [&](Controller& c) { return c.GetExtendedWorkOffset(0, rec.data()); }},
        {"GetExtendedWorkOffset 301", [&](Controller& c) { return c.GetExtendedWorkOffset(301, rec.data()); }},
        {"SetExtendedWorkOffset 0", [&](Controller& c) { return c.SetExtendedWorkOffset(0, rec.data()); }},
        {"SetExtendedWorkOffset 301", [&](Controller& c) { return c.SetExtendedWorkOffset(301, rec.data()); }},
        {"Get3684Entry 0", [](Controller& c) { int a = 0, b = 0; return c.Get3684Entry(0, &a, &b); }},
        {"Get3684Entry 65", [](Controller& c) { int a = 0, b = 0; return c.Get3684Entry(65, &a, &b); }},
        {"Set36C4Entry 0", [](Controller& c) { return c.Set36C4Entry(0, 1, 2); }},
        {"Set36C4Entry 65", [](Controller& c) { return c.Set36C4Entry(65, 1, 2); }},
        {"GetString3AFF 0", [](Controller& c) { std::string t; return c.GetString3AFF(0, t); }},
        {"SetString3BFF 257", [](Controller& c) { return c.SetString3BFF(257, "a"); }},
        {"GetList3CFF 0", [](Controller& c) { int h = 0; std::vector<int> v; return c.GetList3CFF(0, &h, v); }},
        {"SetList3DFF 257", [](Controller& c) { return c.SetList3DFF(257, 0, {}); }},
        // Unbounded by the device, these once reached any request, the origin's 0x3106 included.
        {"Get346B -1", [](Controller& c) { int v = 0; return c.Get346B(-1, &v); }},
        {"Get346B 16", [](Controller& c) { int v = 0; return c.Get346B(16, &v); }},
        {"Get346B onto 0x3106", [](Controller& c) { int v = 0; return c.Get346B(0x3106 - 0x346B + 0x10000, &v); }},
        {"Set347B -1", [](Controller& c) { return c.Set347B(-1, 7); }},
        {"Set347B 16", [](Controller& c) { return c.Set347B(16, 7); }},
        {"Get3600 -1", [&](Controller& c) { return c.Get3600(-1, rec.data()); }},
        {"Get3600 64", [&](Controller& c) { return c.Get3600(64, rec.data()); }},
        {"Set3640 -1", [&](Controller& c) { return c.Set3640(-1, rec.data()); }},
        {"Set3640 64 onto 0x3680", [&](Controller& c) { return c.Set3640(64, rec.data()); }},
    };
    for (const auto& [name, call] : calls)
    {
        SCOPED_TRACE(name);
        // A fresh machine for each call keeps one call's traffic out of the next one's trace.
        Machine m(false);
        m.port.QueueReply({8}); // a size, were one asked
        EXPECT_FALSE(call(m.controller));
        // An empty trace also rules out the L and U of the lock and the size question of the text
        // and list families: the index is refused before any of them.
        EXPECT_EQ(m.port.Trace(), "");
    }
    EXPECT_EQ(rec, Untouched());
}

// Writes a bit table as text, one group of 0s and 1s per row, so that a failed comparison shows
// the rows at a glance.
std::string Rows(const Controller::BitTable& table)
{
    std::string text;
    for (const std::vector<bool>& row : table)
    {
        // The separator depends on text already written, which avoids a leading blank before the
        // first row.
        text += text.empty() ? "" : " ";
        for (bool bit : row)
            text += bit ? '1' : '0';
    }
    return text;
}

// Rows are not padded to whole bytes. The bit for a row and column has the number row * columns +
// column, counted through the reply from the lowest bit of byte 0. The controller asks for the
// rows with 0x3F02, then the columns with 0x3F03, and reads the table last.
TEST(RemoteRequestsTest, BitTablesRunOnAcrossRowsLeastSignificantBitFirst)
{
    // The flag picks between the two table requests, which share layout and size questions and
    // differ in their code.
    const auto bits = [](bool second) {
        return [second](Controller& c) {
            // The table begins with a row of a single set bit. It must still lead the output
            // afterwards, "1 ..." on success and a lone "1" on failure, which shows that rows are
            // appended and that a failed read adds none.
            Controller::BitTable table{{true}};
            const bool ok = second ? c.GetBits3F01(table) : c.GetBits3F00(table);
            return Out(ok) + " " + Rows(table);
        };
    };
    // Three rows of five are 15 bits and need two bytes; two rows of four fit exactly in one. In
    // the second row 0xA5 is read from its lowest bit as 1, 0, 1, 0, 0, 1, 0, 1 and splits into
    // 1010 and 0101. When the column count is refused, the trace ends there and the table is not
    // requested.
    RunRequestCases({
        // Row 1, column 2 is bit 7 of byte 0; row 2, column 0 is bit 2 of byte 1.
        {"3 rows of 5", {B({3}), B({5}), B({0x80, 0x04})}, bits(false), "true 1 00000 00100 10000",
         R(0x3F02, 1) + " " + R(0x3F03, 1) + " " + R(0x3F00, 2)},
        {"2 rows of 4", {B({2}), B({4}), B({0xA5})}, bits(true), "true 1 1010 0101",
         R(0x3F02, 1) + " " + R(0x3F03, 1) + " " + R(0x3F01, 1)},
        {"reply too short", {B({3}), B({5}), B({0x80})}, bits(false), "false 1",
         R(0x3F02, 1) + " " + R(0x3F03, 1) + " " + R(0x3F00, 1)},
        {"columns not read", {B({3})}, bits(false), "false 1", R(0x3F02, 1) + " L O3F03 U", std::nullopt,
         [](CFakeRemotePort& p) { p.failOut = {0x3F03}; }},
    });
}

// Outputs are stored once the whole reply has been received and found valid, so a caller can keep
// its former values after a false. Reads that return their value directly have no output to spare
// and report -1; for a byte read this stays apart from the valid 255.
TEST(RemoteRequestsTest, FailuresLeaveTheOutputsAsTheyWere)
{
    // Makes a set-up step that has the port reject sending of one code. The expected trace still
    // shows that code, since the attempt is recorded, followed by the release of the lock.
    const auto refused = [](std::uint16_t code) { return [code](CFakeRemotePort& p) { p.failOut = {code}; }; };
    RunRequestCases({
        {"value read refused", {}, [](Controller& c) { return std::to_string(c.Get02A3()); }, "-1", "L O02A3 U",
         std::nullopt, refused(0x02A3)},
        {"byte read refused", {}, [](Controller& c) { return std::to_string(c.Get3005()); }, "-1", "L O3005 U",
         std::nullopt, refused(0x3005)},
        {"single value refused", {}, [](Controller& c) {
             // The 77 is a value the call has to leave in place; a zero would not reveal an output
             // that was cleared on failure.
             int v = 77;
             const bool ok = c.Get0207(&v);
             return Out(ok, {v});
         }, "false 77",
         "L O0207 U", std::nullopt, refused(0x0207)},
        {"direct read short", {}, [](Controller& c) {
             // The port holds 7 of the 8 bytes. The first value would be complete, yet neither is
             // stored.
             int a = 77, b = 77;
             const bool ok = c.Get0248(&a, &b);
             return Out(ok, {a, b});
         },
         "false 77 77", "L I0248:8 U", std::nullopt,
         [](CFakeRemotePort& p) { p.directReplies[0x0248] = Bytes(7, 1); }},
        {"limits short", {D({1, 2, 3})}, [](Controller& c) {
             // The 12 bytes would fill the first three lower limits. Looking at lower[0] shows
             // that this usable part is not delivered, and upper[5] covers the far end.
             Record lower = Untouched(), upper = Untouched();
             const bool ok = c.GetLimits(lower.data(), upper.data());
             return Out(ok, {lower[0], upper[5]});
         },
         "false 77 77", R(0x025B, 12)},
        {"scan result short", {D({1, 2, 3})}, [](Controller& c) {
             // The result code and two axes did arrive, but a result without its full position
             // counts as a failure for both outputs.
             int result = 77;
             Record v = Untouched();
             const bool ok = c.GetScanResult(&result, v.data());
             return Out(ok, {result, v[0]});
         },
         "false 77 77", R(0x3503, 12)},
        {"ratios short", {D({1, 2, 3})}, [](Controller& c) {
             // Twelve bytes hold three numerators and no denominator, so no ratio can be formed
             // from them.
             Record r = Untouched();
             const bool ok = c.Get0280(r.data());
             return Out(ok, {r[0]});
         },
         "false 77", R(0x0280, 12)},
        {"ratio with a zero denominator", {D({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0})}, [](Controller& c) {
             // The zero belongs to the last axis. The five before it are valid, and they too must
             // stay at 77, so the conversion may not store axis by axis while it is still
             // checking.
             Record r = Untouched();
             const bool ok = c.Get0280(r.data());
             return Out(ok, Values(r.data(), 6));
         },
         "false 77 77 77 77 77 77", R(0x0280, 48)},
        {"ratio quotient beyond 32 bits", {D({5000, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1})}, [](Controller& c) {
             // 5000 / 1 in millionths is 5,000,000,000, above INT_MAX. The scaled quotient needs a
             // wider type than int before its range is tested.
             Record r = Untouched();
             const bool ok = c.Get0280(r.data());
             return Out(ok, Values(r.data(), 6));
         },
         "false 77 77 77 77 77 77", R(0x0280, 48)},
        {"ratio deviation beyond 32 bits", {D({INT_MIN, 1, 1, 1, 1, 1, 1000000, 1, 1, 1, 1, 1})}, [](Controller& c) {
             // Here the scaled quotient is INT_MIN and still fits, but subtracting 1000000 leaves
             // the 32-bit range. The check has to cover the deviation, not just the quotient.
             Record r = Untouched();
             const bool ok = c.Get0280(r.data());
             return Out(ok, Values(r.data(), 6));
         },
         "false 77 77 77 77 77 77", R(0x0280, 48)},
        {"ratio deviation just beyond 32 bits", {D({INT_MIN + 999999, 1, 1, 1, 1, 1, 1000000, 1, 1, 1, 1, 1})}, [](Controller& c) {
             // INT_MIN + 999999 - 1000000 is INT_MIN - 1, one step past the limit. Together with
             // the accepted INT_MIN + 1000000 in the table of reads, this fixes the boundary
             // exactly.
             Record r = Untouched();
             const bool ok = c.Get0280(r.data());
             return Out(ok, Values(r.data(), 6));
         },
         "false 77 77 77 77 77 77", R(0x0280, 48)},
        {"record 0327 short", {B({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})},
         [](Controller& c) {
             // One byte is missing at the end of a 16-byte record. The bytes of value0 are all
             // there, but the field keeps its 77.
             Controller::Record0327 r;
             r.value0 = 77;
             const bool ok = c.Get0327(&r);
             return Out(ok, {r.value0});
         },
         "false 77", R(0x0327, 15)},
        {"entry short", {B({4})}, [](Controller& c) {
             // One of the two bytes arrived; the first output is held back along with the second.
             int a = 77, b = 77;
             const bool ok = c.Get3684Entry(1, &a, &b);
             return Out(ok, {a, b});
         },
         "false 77 77", R(0x3685, 1)},
        {"command refused waits for nothing", {}, [](Controller& c) { return Out(c.SetOrigin(REC.data())); }, "false",
         "L O3107 U", std::nullopt, refused(0x3107)},
        {"bare write refused", {}, [](Controller& c) { return Out(c.Set0279(1)); }, "false", "O0279", std::nullopt,
         refused(0x0279)},
        {"deviation beyond 32 bits is not sent", {}, [](Controller& c) {
             // The last axis would need the numerator INT_MAX - 999999 + 1000000 = INT_MAX + 1.
             // The five valid axes do not save the request: the trace is empty, so the range is
             // checked before the lock is taken.
             const int ratios[6] = {0, 0, 0, 0, 0, INT_MAX - 999999};
             return Out(c.Set0281(ratios));
         },
         "false", ""},
    });

    // A command the device accepts but never finishes.
    Machine m(false);
    m.port.QueueStatus(0, 1);
    // With this as the status reported once the queue is used up, the command stays unfinished
    // however often the controller asks, and the call has to give up by itself.
    m.port.idleStatus = CRemoteController::STATUS_NOT_DONE;
    EXPECT_FALSE(m.controller.Set3A12(1));
    // A finished Set3A12 is expected as CD in the table of writes; here the trace is compared with
    // C and just over its length. What follows while the controller waits is left open, so the
    // test does not depend on how often it asks.
    EXPECT_EQ(m.port.Trace().substr(0, C(0x3A12).size()), C(0x3A12));
    // Giving up must not leave the lock held, or later requests would be stuck behind this one.
    m.ExpectLockReleased();
}

// The block mixes 32-bit values, a 16-bit value and plain bytes, so it cannot be swapped as one
// array. The same call is made for the full 56 bytes and for 40 to show how far the conversion
// goes in each case.
TEST(RemoteRequestsTest, StatusBlockIsTurnedIntoHostOrderOnlyWhenWhole)
{
    // The part with a byte order: 8 bytes of status words, a 24-byte record, a 4-byte value and a
    // 2-byte word, 38 in all. The 18 bytes of the tail bring it to 56.
    const Wire head = D({0x11223344, 0x55667788}) + REC_WIRE + D({-5}) + W({0x0102});
    // The tail counts up from 0xA0, so any two of its bytes differ and a swap inside it would
    // show. It is added unencoded, as it must pass through unchanged on both kinds of device.
    Bytes tail(18);
    for (std::size_t i = 0; i < tail.size(); ++i)
        tail[i] = static_cast<std::uint8_t>(0xA0 + i);
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian device" : "little-endian device");
        Machine m(bigEndian);
        Bytes block = head.Encode(bigEndian);
        block.insert(block.end(), tail.begin(), tail.end());
        m.port.directReplies[0x0100] = block;

        Bytes read(56);
        ASSERT_EQ(m.controller.GetStatusBlock(read.data(), 56), 56);
        EXPECT_EQ(m.port.Trace(), "L I0100:56 U");
        // Little-endian encoding stands for host order here, so the expected bytes hold on a
        // little-endian host. For the little-endian device they equal what was sent; for the other
        // one each field of the head is reversed.
        Bytes expected = head.Encode(false);
        expected.insert(expected.end(), tail.begin(), tail.end());
        EXPECT_EQ(read, expected);

        // A partial block keeps everything after the status words as sent.
        Bytes part(40);
        // Forty bytes do contain the entire record and the values after it, yet these are not
        // converted: the deciding point is the size of the block, not which fields happen to be
        // complete.
        ASSERT_EQ(m.controller.GetStatusBlock(part.data(), 40), 40);
        Bytes partExpected = D({0x11223344, 0x55667788}).Encode(false);
        // The expectation is put together from 8 converted bytes and bytes 8 to 39 taken from the
        // block as the device sent them.
        partExpected.insert(partExpected.end(), block.begin() + 8, block.begin() + 40);
        EXPECT_EQ(part, partExpected);
        m.ExpectLockReleased();
    }

    // The failure is set on the input side, because this read sends no request that could be
    // refused. The call returns a byte count on success, so -1 marks the error.
    Machine refused(false);
    refused.port.failIn = {0x0100};
    Bytes read(56);
    EXPECT_EQ(refused.controller.GetStatusBlock(read.data(), 56), -1);
}

// The text comes in pieces of the device's choosing, and the caller's string is extended by their
// sum. The closing NUL is kept as part of the data, so the length grows by four for "ABC".
TEST(RemoteRequestsTest, BulkTextIsAppendedWithItsNul)
{
    Machine m(false);
    m.port.bulkPieces = {{'A', 'B'}, {'C', 0}};
    std::string bytes = "x";
    ASSERT_TRUE(m.controller.GetString02C0(bytes));
    // The length 5 is needed: built from the literal alone, the expected string would stop at the
    // NUL and miss the last byte.
    EXPECT_EQ(bytes, std::string("xABC\0", 5));
    // The second L comes before the first U, so the 8-byte input is made with the lock already
    // held and the lock has to allow nesting. The outer hold lasts until both bulk inputs are
    // done, which keeps other requests from slipping in between pieces.
    EXPECT_EQ(m.port.Trace(), "L O02C0 L I0001:8 U BI BI U");

    Machine failing(false);
    failing.port.bulkPieces = {{'A', 'B'}};
    failing.port.failBulkIn = true;
    // The string is reset because the first half of the test has extended it.
    bytes = "x";
    EXPECT_FALSE(failing.controller.GetString02C0(bytes));
    // A piece was prepared before the failure, but no part of it may reach the caller; the pieces
    // have to be gathered apart and appended at the end.
    EXPECT_EQ(bytes, "x");
    failing.ExpectLockReleased();
}

} // namespace
