#include "halvo/HalvoControlAPI.h"

#include "tests/support/RequestScript.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace request_script;

using Api = IHalvoControlAPI;
using Case = TRequestCase<Api>;

// The model object as the library keeps it, reaching the controller of the case at hand.
CMillingRemoteController* g_controller = nullptr;
CMillingRemoteController* TestController() noexcept
{
    return g_controller;
}
constinit HalvoControlAPI g_model(&TestController);

Api& Model(ScriptedMachine& m)
{
    g_controller = &m.controller;
    return g_model;
}

void RunModelCases(const std::vector<Case>& cases)
{
    RunScriptedCases(cases, Model);
}

// Slot shapes: a record of n values read, a value, a single out-value.
template <int N = 6>
std::function<std::string(Api&)> ReadN(std::function<bool(Api&, int*)> read)
{
    return [read](Api& a) {
        std::array<int, N> values;
        values.fill(77);
        const bool ok = read(a, values.data());
        return Out(ok, Values(values.data(), N));
    };
}

std::function<std::string(Api&)> Value(std::function<int(Api&)> read)
{
    return [read](Api& a) { return std::to_string(read(a)); };
}

template <typename T>
std::function<std::string(Api&)> OutValue(std::function<bool(Api&, T*)> read)
{
    return [read](Api& a) {
        T value{};
        const bool ok = read(a, &value);
        return Out(ok, {static_cast<long long>(value)});
    };
}

std::function<std::string(Api&)> Ok(std::function<bool(Api&)> write)
{
    return [write](Api& a) { return Out(write(a)); };
}

const Wire NONE(1, {});
const int FIRST[3] = {1, -2, 3};
const int SECOND[3] = {4, 5, -6};

TEST(HalvoControlAPITest, SlotsSendTheirRequestsAndTakeTheirReplies)
{
    std::vector<Case> cases = {
        {"GetVersion", {}, [](Api& a) { return std::string(a.GetVersion()); }, "V051", ""},
        {"WriteRaw", {}, Ok([](Api& a) { return a.WriteRaw("abc", 3); }), "true", "BO:3"},
        {"Send0004", {}, Ok([](Api& a) { return a.Send0004(); }), "true", "L O0004 U"},
        {"Get0248", {}, [](Api& a) {
             int x = 0, y = 0;
             const bool ok = a.Get0248(&x, &y);
             return Out(ok, {x, y});
         },
         "true 5 -6", "L I0248:8 U", std::nullopt,
         [](CFakeRemotePort& p) { p.directReplies[0x0248] = D({5, -6}).Encode(p.bigEndian); }},
        {"GetCurrentPosition", {REC_WIRE}, ReadN([](Api& a, int* v) { return a.GetCurrentPosition(v); }), REC_READ,
         R(0x0251, 24)},
        {"Get0252", {REC_WIRE}, ReadN([](Api& a, int* v) { return a.Get0252(v); }), REC_READ, R(0x0252, 24)},
        {"Get0253", {REC_WIRE}, ReadN([](Api& a, int* v) { return a.Get0253(v); }), REC_READ, R(0x0253, 24)},
        {"Set0258 above a byte", {}, Ok([](Api& a) { return a.Set0258(300); }), "true", C(0x0258), B({255})},
        {"Set0258 below zero", {}, Ok([](Api& a) { return a.Set0258(-5); }), "true", C(0x0258), B({0})},
        {"GetLimits", {D({-1, -2, -3, -4, -5, -6, 1, 2, 3, 4, 5, 6})}, ReadN<12>([](Api& a, int* v) {
             return a.GetLimits(v, v + 6);
         }),
         "true -1 -2 -3 -4 -5 -6 1 2 3 4 5 6", R(0x025B, 48)},
        {"Get34F6", {REC_WIRE}, ReadN([](Api& a, int* v) { return a.Get34F6(v); }), REC_READ, R(0x34F6, 24)},
        {"Get34F7", {REC_WIRE}, ReadN([](Api& a, int* v) { return a.Get34F7(v); }), REC_READ, R(0x34F7, 24)},
        {"Set0260", {}, Ok([](Api& a) { return a.Set0260(REC.data(), 0x1234); }), "true", C(0x0260),
         W({0x1234, 0}) + REC_WIRE},
        {"Set0262", {}, Ok([](Api& a) { return a.Set0262(REC.data(), 2); }), "true", C(0x0262), W({2, 0}) + REC_WIRE},
        {"Move", {}, Ok([](Api& a) { return a.Move(REC.data(), 7); }), "true", C(0x0263), W({7, 0}) + REC_WIRE},
        {"Scan", {}, Ok([](Api& a) { return a.Scan(REC.data(), 5, 6); }), "true", C(0x0264), W({5, 6}) + REC_WIRE},
        {"GetScanResult", {D({-9}) + REC_WIRE}, ReadN<7>([](Api& a, int* v) { return a.GetScanResult(v, v + 1); }),
         "true -9 1 -2 3 -40000 500000 2147483647", R(0x3503, 28)},
        {"Send0291", {}, Ok([](Api& a) { return a.Send0291(); }), "true", C(0x0291), B({0})},
        {"Send3A10", {}, Ok([](Api& a) { return a.Send3A10(); }), "true", C(0x3A10), NONE},
        {"Send0270 set", {}, Ok([](Api& a) { return a.Send0270(1); }), "true", C(0x0270), NONE},
        {"Send0270 with 0x100 has a clear low byte", {}, Ok([](Api& a) { return a.Send0270(0x100); }), "true",
         C(0x0271), NONE},
        {"Send0272", {}, Ok([](Api& a) { return a.Send0272(); }), "true", C(0x0272), NONE},
        {"Send0273", {}, Ok([](Api& a) { return a.Send0273(); }), "true", C(0x0273), NONE},
        {"Send0276Value2", {}, Ok([](Api& a) { return a.Send0276Value2(); }), "true", C(0x0276), B({2})},
        {"Send0276Value3", {}, Ok([](Api& a) { return a.Send0276Value3(); }), "true", C(0x0276), B({3})},
        {"Send0276Value255", {}, Ok([](Api& a) { return a.Send0276Value255(); }), "true", C(0x0276), B({255})},
        {"Send0279 bare", {}, Ok([](Api& a) { return a.Send0279(); }), "true", "O0279", D({0})},
        {"Get0280", {D({1000500, 999750, 1000000, 1, 0, 3, 1000000, 1000000, 1000000, 1, 5, 2})},
         ReadN([](Api& a, int* v) { return a.Get0280(v); }), "true 500 -250 0 0 -1000000 500000", R(0x0280, 48)},
        {"Get0280 zero denominator", {D({1000500, 1, 1, 1, 1, 1, 1000000, 1, 1, 0, 1, 1})},
         ReadN([](Api& a, int* v) { return a.Get0280(v); }), "false 77 77 77 77 77 77", R(0x0280, 48)},
        {"Set0281", {}, Ok([](Api& a) {
             const int ratios[6] = {500, 0, -1, 0, 0, 0};
             return a.Set0281(ratios);
         }),
         "true", CD(0x0281),
         D({1000500, 1000000, 999999, 1000000, 1000000, 1000000, 1000000, 1000000, 1000000, 1000000, 1000000,
            1000000})},
        {"Get0284", {REC_WIRE}, ReadN([](Api& a, int* v) { return a.Get0284(v); }), REC_READ, R(0x0284, 24)},
        {"Set0285", {}, Ok([](Api& a) { return a.Set0285(REC.data()); }), "true", CD(0x0285), REC_WIRE},
        {"Send3FFF", {}, Ok([](Api& a) { return a.Send3FFF(); }), "true", C(0x3FFF), NONE},
        {"Get3FFE", {D({1, -2, 3})}, ReadN<3>([](Api& a, int* v) { return a.Get3FFE(v); }), "true 1 -2 3",
         R(0x3FFE, 12)},
        {"Get3FD5", {REC_WIRE}, ReadN([](Api& a, int* v) { return a.Get3FD5(v); }), REC_READ, R(0x3FD5, 24)},
        {"Set3FD6", {}, Ok([](Api& a) { return a.Set3FD6(1, -2, 3, -40000, 500000, 0x7FFFFFFF); }), "true",
         CD(0x3FD6), REC_WIRE},
        {"Get3FF2", {D({1, -2, 3})}, ReadN<3>([](Api& a, int* v) { return a.Get3FF2(v, v + 1, v + 2); }),
         "true 1 -2 3", R(0x3FF2, 12)},
        {"Set3FF3", {}, Ok([](Api& a) { return a.Set3FF3(1, -2, 3); }), "true", CD(0x3FF3), D({1, -2, 3})},
        {"Get3FF4", {D({1, -2, 3})}, ReadN<3>([](Api& a, int* v) { return a.Get3FF4(v, v + 1, v + 2); }),
         "true 1 -2 3", R(0x3FF4, 12)},
        {"Set3FF5", {}, Ok([](Api& a) { return a.Set3FF5(1, -2, 3); }), "true", CD(0x3FF5), D({1, -2, 3})},
        {"Get3FE3", {D({1, -2, 3})}, ReadN<3>([](Api& a, int* v) { return a.Get3FE3(v); }), "true 1 -2 3",
         R(0x3FE3, 12)},
        {"Set3FE4", {}, Ok([](Api& a) { return a.Set3FE4(FIRST); }), "true", CD(0x3FE4), D({1, -2, 3})},
        {"Send3FE2", {}, Ok([](Api& a) { return a.Send3FE2(); }), "true", C(0x3FE2), NONE},
        {"Get3FE1", {D({1, -2, 3})}, ReadN<3>([](Api& a, int* v) { return a.Get3FE1(v); }), "true 1 -2 3",
         R(0x3FE1, 12)},
        {"Get3A11", {D({44})}, Value([](Api& a) { return a.Get3A11(); }), "44", R(0x3A11, 4)},
        {"Set3A12", {}, Ok([](Api& a) { return a.Set3A12(-9); }), "true", CD(0x3A12), D({-9})},
        {"Set029A low byte", {}, Ok([](Api& a) { return a.Set029A(0x1FE); }), "true", C(0x029A), B({0xFE})},
        {"Send029B", {}, Ok([](Api& a) { return a.Send029B(); }), "true", C(0x029B), NONE},
        {"Get02C3 as 16-bit values", {W({0x0102, 0xA0B0})}, ReadN<2>([](Api& a, int* v) {
             short x = 0, y = 0;
             const bool ok = a.Get02C3(&x, &y);
             v[0] = x;
             v[1] = y;
             return ok;
         }),
         "true 258 -24400", R(0x02C3, 4)},
        {"Send02C4", {}, Ok([](Api& a) { return a.Send02C4(); }), "true", C(0x02C4), NONE},
        {"Get02C8", {W({3, 4})}, ReadN<2>([](Api& a, int* v) {
             short x = 0, y = 0;
             const bool ok = a.Get02C8(&x, &y);
             v[0] = x;
             v[1] = y;
             return ok;
         }),
         "true 3 4", R(0x02C8, 4)},
        {"Get0327 passes on the second value", {D({-1, 7}) + W({1, 2, 3, 4})},
         OutValue<int>([](Api& a, int* v) { return a.Get0327(v); }), "true 7", R(0x0327, 16)},
        {"Send0337", {}, Ok([](Api& a) { return a.Send0337(); }), "true", CD(0x0337), NONE},
        {"Get3000", {D({-3})}, Value([](Api& a) { return a.Get3000(); }), "-3", R(0x3000, 4)},
        {"Get3001", {D({3})}, Value([](Api& a) { return a.Get3001(); }), "3", R(0x3001, 4)},
        {"Set3002", {}, Ok([](Api& a) { return a.Set3002(11); }), "true", C(0x3002), D({11})},
        {"Get3003", {D({7, -8})}, ReadN<2>([](Api& a, int* v) { return a.Get3003(v, v + 1); }), "true 7 -8",
         R(0x3003, 8)},
        {"Set3004", {}, Ok([](Api& a) { return a.Set3004(-12); }), "true", C(0x3004), D({-12})},
        {"Get3005", {B({0xFF})}, Value([](Api& a) { return a.Get3005(); }), "255", R(0x3005, 1)},
        {"Set3006 above a byte", {}, Ok([](Api& a) { return a.Set3006(256); }), "true", C(0x3006), B({255})},
        {"Set3006 below zero", {}, Ok([](Api& a) { return a.Set3006(-1); }), "true", C(0x3006), B({0})},
        {"Send3007", {}, Ok([](Api& a) { return a.Send3007(); }), "true", C(0x3007), NONE},
        {"Get3008 fills all four values", {W({1, 0xFFFF, 3})}, ReadN<4>([](Api& a, int* v) { return a.Get3008(v, 3); }),
         "true 1 65535 3 0", R(0x3008, 6)},
        {"Get3008 of four", {W({1, 2, 3, 4})}, ReadN<4>([](Api& a, int* v) { return a.Get3008(v, 4); }),
         "true 1 2 3 4", R(0x3008, 8)},
        {"Set3FED normalised", {}, Ok([](Api& a) { return a.Set3FED(2); }), "true", C(0x3FED), B({1})},
        {"Set3FED clear", {}, Ok([](Api& a) { return a.Set3FED(0); }), "true", C(0x3FED), B({0})},
        {"Send3FE5", {}, Ok([](Api& a) { return a.Send3FE5(); }), "true", C(0x3FE5), NONE},
        {"Get3A01", {D({-4})}, OutValue<int>([](Api& a, int* v) { return a.Get3A01(v); }), "true -4", R(0x3A01, 4)},
        {"Get3100", {B({200})}, Value([](Api& a) { return a.Get3100(); }), "200", R(0x3100, 1)},
        {"Set3101 low byte", {}, Ok([](Api& a) { return a.Set3101(0x1AB); }), "true", CD(0x3101), B({0xAB})},
        {"GetOrigin", {REC_WIRE}, ReadN([](Api& a, int* v) { return a.GetOrigin(v); }), REC_READ, R(0x3106, 24)},
        {"SetOrigin", {}, Ok([](Api& a) { return a.SetOrigin(REC.data()); }), "true", CD(0x3107), REC_WIRE},
        {"Get3200 zero-extended", {B({1, 2, 0xFF})}, ReadN<3>([](Api& a, int* v) { return a.Get3200(v, v + 1, v + 2); }),
         "true 1 2 255", R(0x3200, 3)},
        {"Set3201 low bytes", {}, Ok([](Api& a) { return a.Set3201(1, 2, 0x103); }), "true", CD(0x3201), B({1, 2, 3})},
        {"GetExternalOffset", {REC_WIRE}, ReadN([](Api& a, int* v) { return a.GetExternalOffset(v); }), REC_READ,
         R(0x3202, 24)},
        {"SetExternalOffset", {}, Ok([](Api& a) { return a.SetExternalOffset(REC.data()); }), "true", CD(0x3335),
         REC_WIRE},
        {"GetWorkOffset 54", {REC_WIRE}, ReadN([](Api& a, int* v) { return a.GetWorkOffset(54, v); }), REC_READ,
         R(0x3203, 24)},
        {"SetWorkOffset 59", {}, Ok([](Api& a) { return a.SetWorkOffset(59, REC.data()); }), "true", CD(0x333B),
         REC_WIRE},
        {"GetExtendedWorkOffset 300", {REC_WIRE}, ReadN([](Api& a, int* v) { return a.GetExtendedWorkOffset(300, v); }),
         REC_READ, R(0x3334, 24)},
        {"SetExtendedWorkOffset 1", {}, Ok([](Api& a) { return a.SetExtendedWorkOffset(1, REC.data()); }), "true",
         CD(0x333C), REC_WIRE},
        {"Set3469 low byte", {}, Ok([](Api& a) { return a.Set3469(0x102); }), "true", C(0x3469), B({2})},
        {"Get346B", {D({-5})}, OutValue<int>([](Api& a, int* v) { return a.Get346B(5, v); }), "true -5",
         R(0x3470, 4)},
        {"Set347B", {}, Ok([](Api& a) { return a.Set347B(2, 7); }), "true", CD(0x347D), D({7})},
        {"Set3500 low 16 bits", {}, Ok([](Api& a) { return a.Set3500(0x12345); }), "true", C(0x3500), W({0x2345})},
        {"Set3501", {}, Ok([](Api& a) { return a.Set3501(1, -1); }), "true", C(0x3501), W({1, 0xFFFF})},
        {"Set3502", {}, Ok([](Api& a) { return a.Set3502(1, 2, -3); }), "true", C(0x3502), W({1, 2, 0xFFFD})},
        {"Get3600", {D({1, -2, 3})}, ReadN<3>([](Api& a, int* v) { return a.Get3600(2, v); }), "true 1 -2 3",
         R(0x3602, 12)},
        {"Set3640", {}, Ok([](Api& a) { return a.Set3640(1, 1, -2, 3); }), "true", CD(0x3641), D({1, -2, 3})},
        {"Set3680 low byte", {}, Ok([](Api& a) { return a.Set3680(0x1FF); }), "true", C(0x3680), B({0xFF})},
        {"Set3681 normalised", {}, Ok([](Api& a) { return a.Set3681(5); }), "true", C(0x3681), B({1})},
        {"Get3682", {D({12})}, OutValue<int>([](Api& a, int* v) { return a.Get3682(v); }), "true 12", R(0x3682, 4)},
        {"Set3683", {}, Ok([](Api& a) { return a.Set3683(13); }), "true", CD(0x3683), D({13})},
        {"Get3684", {B({200})}, Value([](Api& a) { return a.Get3684(); }), "200", R(0x3684, 1)},
        {"Get3684Entry 64", {B({4, 250})}, ReadN<2>([](Api& a, int* v) { return a.Get3684Entry(64, v, v + 1); }),
         "true 4 250", R(0x36C4, 2)},
        {"Set36C4Entry 1", {}, Ok([](Api& a) { return a.Set36C4Entry(1, 0x104, 5); }), "true", CD(0x36C5),
         B({4, 5})},
        {"Get3F04", {B({5})}, OutValue<int>([](Api& a, int* v) { return a.Get3F04(v); }), "true 5", R(0x3F04, 1)},
        {"Get3F02", {B({0xFE})}, OutValue<int>([](Api& a, int* v) { return a.Get3F02(v); }), "true 254",
         R(0x3F02, 1)},
        {"Get3F03", {B({4})}, OutValue<int>([](Api& a, int* v) { return a.Get3F03(v); }), "true 4", R(0x3F03, 1)},
        {"Get02A3", {D({0x12345678})}, Value([](Api& a) { return a.Get02A3(); }), "305419896", R(0x02A3, 4)},
        {"Get02A4", {D({-2})}, Value([](Api& a) { return a.Get02A4(); }), "-2", R(0x02A4, 4)},
        {"Get02A5", {D({9})}, Value([](Api& a) { return a.Get02A5(); }), "9", R(0x02A5, 4)},
        {"Get3504", {B({0xFE})}, OutValue<int>([](Api& a, int* v) { return a.Get3504(v); }), "true 254",
         R(0x3504, 1)},
        {"Set3505 low byte", {}, Ok([](Api& a) { return a.Set3505(0x102); }), "true", C(0x3505), B({2})},
        {"Get3506", {B({2})}, OutValue<bool>([](Api& a, bool* v) { return a.Get3506(v); }), "true 1", R(0x3506, 1)},
        {"Set3507 normalised", {}, Ok([](Api& a) { return a.Set3507(0x100); }), "true", C(0x3507), B({1})},
        {"Get3FDC", {D({6})}, OutValue<int>([](Api& a, int* v) { return a.Get3FDC(v); }), "true 6", R(0x3FDC, 4)},
        {"Set3FDD", {}, Ok([](Api& a) { return a.Set3FDD(6); }), "true", CD(0x3FDD), D({6})},
        {"Send3FDA", {}, Ok([](Api& a) { return a.Send3FDA(); }), "true", C(0x3FDA), NONE},
        {"Send3FD9", {}, Ok([](Api& a) { return a.Send3FD9(); }), "true", C(0x3FD9), NONE},
        {"Get3FD8", {B({0x80})}, OutValue<int>([](Api& a, int* v) { return a.Get3FD8(v); }), "true 128",
         R(0x3FD8, 1)},
        {"Send3FD7", {}, Ok([](Api& a) { return a.Send3FD7(); }), "true", C(0x3FD7), NONE},
        {"Send3FE0", {}, Ok([](Api& a) { return a.Send3FE0(); }), "true", C(0x3FE0), NONE},
        {"Set3FDF low 16 bits", {}, Ok([](Api& a) { return a.Set3FDF(-2); }), "true", C(0x3FDF), W({0xFFFE})},
    };

    // Pairs of triples, and single values with their completed writes.
    const struct
    {
        const char* name;
        std::uint16_t read;
        std::uint16_t write;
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
        const auto get = t.get;
        const auto set = t.set;
        cases.push_back({t.name, {REC_WIRE}, ReadN([get](Api& a, int* v) { return (a.*get)(v, v + 3); }), REC_READ,
                         R(t.read, 24)});
        cases.push_back({t.name, {}, Ok([set](Api& a) { return (a.*set)(FIRST, SECOND); }), "true", CD(t.write),
                         D({1, -2, 3, 4, 5, -6})});
    }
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
        cases.push_back({s.name, {D({-7})}, OutValue<int>([get](Api& a, int* v) { return (a.*get)(v); }), "true -7",
                         R(s.read, 4)});
        cases.push_back({s.name, {}, Ok([set](Api& a) { return (a.*set)(-7); }), "true", CD(s.write), D({-7})});
    }
    RunModelCases(cases);
}

TEST(HalvoControlAPITest, RecordsByType)
{
    std::vector<Case> cases;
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
        cases.push_back({"read", {REC_WIRE}, ReadN([type](Api& a, int* v) { return a.GetRecordByType(type, v); }),
                         REC_READ, R(t.read, 24)});
        cases.push_back({"write", {}, Ok([type](Api& a) { return a.SetRecordByType(type, REC.data()); }), "true",
                         CD(t.write), REC_WIRE});
    }
    for (int type : {0, 9, -1})
    {
        cases.push_back({"no such type", {REC_WIRE}, ReadN([type](Api& a, int* v) { return a.GetRecordByType(type, v); }),
                         "false 77 77 77 77 77 77", ""});
        cases.push_back({"no such type", {}, Ok([type](Api& a) { return a.SetRecordByType(type, REC.data()); }),
                         "false", ""});
    }
    RunModelCases(cases);
}

TEST(HalvoControlAPITest, StatusBlockWholeOrStatusWordsOnly)
{
    // The status words, an axis record, a 32-bit and a 16-bit value in the device's order, then
    // bytes passed on as they came.
    const Wire head = D({0x11223344, 0x55667788}) + REC_WIRE + D({-5}) + W({0x0102, 0}) + D({0, 0, 0, 0});
    const auto block = [](Api& a) {
        std::array<int, 14> values;
        values.fill(77);
        const bool ok = a.GetStatusBlock(values.data());
        return Out(ok, Values(values.data(), 14));
    };
    const auto reply = [](const Wire& wire) {
        return [wire](CFakeRemotePort& p) { p.directReplies[0x0100] = wire.Encode(p.bigEndian); };
    };
    RunModelCases({
        {"whole block in host order", {}, block,
         "true 287454020 1432778632 1 -2 3 -40000 500000 2147483647 -5 258 0 0 0 0", "L I0100:56 U", std::nullopt,
         reply(head)},
        {"status words only", {}, block, "true -1 -1 0 0 0 0 0 0 0 0 0 0 0 0", "L I0100:56 U", std::nullopt,
         reply(D({1, 2}))},
        {"any other length", {}, block, "false 77 77 77 77 77 77 77 77 77 77 77 77 77 77", "L I0100:56 U",
         std::nullopt, reply(D({1, 2, 3}))},
    });
}

TEST(HalvoControlAPITest, FamiliesListsTextsAndBitTables)
{
    const auto list = [](int maxCount) {
        return [maxCount](Api& a) {
            int head = 77;
            std::array<int, 4> values{77, 77, 77, 77};
            const bool ok = a.GetList3CFF(1, &head, values.data(), maxCount);
            return Out(ok, {head, values[0], values[1], values[2], values[3]});
        };
    };
    const auto text = [](int len) {
        return [len](Api& a) {
            char buffer[8] = "old";
            const bool ok = a.GetString3AFF(2, buffer, len);
            return Out(ok) + " " + buffer;
        };
    };
    const auto bits = [](int count) {
        return [count](Api& a) {
            char row[3] = {7, 7, 7};
            char* rows[3] = {&row[0], &row[1], &row[2]};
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
             const bool ok = a.GetList3CFF(1, &head, nullptr, 0);
             return Out(ok, {head});
         },
         "true 9", R(0x3F03, 1) + " " + R(0x3D00, 16)},
        {"list written", {B({4})}, Ok([](Api& a) {
             const int values[2] = {1, 2};
             return a.SetList3DFF(256, 9, values, 2);
         }),
         "true", R(0x3F03, 1) + " " + CD(0x3EFF), D({9, 1, 2, 0, 0})},
        {"text that fits", {B({5}), Text({'H', 'i', 0, 'x', 'y'})}, text(8), "true Hi",
         R(0x3F04, 1) + " " + R(0x3B01, 5)},
        {"text with its NUL exactly", {B({2}), Text("Hi")}, text(3), "true Hi", R(0x3F04, 1) + " " + R(0x3B01, 2)},
        {"text longer than the buffer is not cut", {B({2}), Text("Hi")}, text(2), "false old",
         R(0x3F04, 1) + " " + R(0x3B01, 2)},
        {"text written", {B({4})}, Ok([](Api& a) { return a.SetString3BFF(1, "ab"); }), "true",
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
    const auto text = [](int len, bool withBuffer) {
        return [len, withBuffer](Api& a) {
            char buffer[8] = "old";
            const int n = a.GetString02C0(withBuffer ? buffer : nullptr, len);
            return std::to_string(n) + " " + buffer;
        };
    };
    const auto pieces = [](CFakeRemotePort& p) { p.bulkPieces = {{'A', 'B'}, {'C', 0}}; };
    const std::string trace = "L O02C0 L I0001:8 U BI BI U";
    RunModelCases({
        {"size", {}, text(0, false), "4 old", trace, std::nullopt, pieces},
        {"copy", {}, text(4, true), "4 ABC", trace, std::nullopt, pieces},
        {"short buffer", {}, text(3, true), "-1 old", trace, std::nullopt, pieces},
        {"no text", {}, text(8, true), "-1 old", "L O02C0 L I0001:8 U BI U", std::nullopt,
         [](CFakeRemotePort& p) { p.failBulkIn = true; }},
    });
}

TEST(HalvoControlAPITest, SendFileHandsTheFileToThePort)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath(QStringLiteral("job.prn")).toStdString();
    std::ofstream(path) << "Z0,0,0;\n";
    ScriptedMachine m(false);
    EXPECT_TRUE(Model(m).SendFile(path.c_str(), "Pocket"));
    EXPECT_EQ(m.port.Trace(), "Print");
    EXPECT_EQ(m.port.printedContent, "Z0,0,0;\n");
    EXPECT_EQ(m.port.printedDocName, "Pocket");
}

// Arguments that cannot be right fail before anything reaches the machine.
TEST(HalvoControlAPITest, RefusedArgumentsSendNothing)
{
    int rec[6] = {};
    int value = 0;
    short word = 0;
    bool flag = false;
    char buffer[8] = {};
    char row = 0;
    char* rows[2] = {&row, nullptr};
    const std::vector<std::pair<const char*, std::function<long long(Api&)>>> calls = {
        {"SendFile null path", [](Api& a) { return a.SendFile(nullptr, "Doc"); }},
        {"WriteRaw null data", [](Api& a) { return a.WriteRaw(nullptr, 3); }},
        {"WriteRaw negative length", [](Api& a) { return a.WriteRaw("abc", -1); }},
        {"GetStatusBlock null", [](Api& a) { return a.GetStatusBlock(nullptr); }},
        {"Get0248 null", [&](Api& a) { return a.Get0248(&value, nullptr); }},
        {"GetCurrentPosition null", [](Api& a) { return a.GetCurrentPosition(nullptr); }},
        {"GetLimits null", [&](Api& a) { return a.GetLimits(rec, nullptr); }},
        {"Set0260 null", [](Api& a) { return a.Set0260(nullptr, 1); }},
        {"Move null", [](Api& a) { return a.Move(nullptr, 1); }},
        {"Scan null", [](Api& a) { return a.Scan(nullptr, 1, 2); }},
        {"GetScanResult null", [&](Api& a) { return a.GetScanResult(nullptr, rec); }},
        {"Get0280 null", [](Api& a) { return a.Get0280(nullptr); }},
        {"Set0281 null", [](Api& a) { return a.Set0281(nullptr); }},
        {"Set0285 null", [](Api& a) { return a.Set0285(nullptr); }},
        {"Get3FF8 null", [&](Api& a) { return a.Get3FF8(rec, nullptr); }},
        {"Set3FF9 null", [&](Api& a) { return a.Set3FF9(nullptr, rec); }},
        {"Get3FF2 null", [&](Api& a) { return a.Get3FF2(&value, &value, nullptr); }},
        {"Get3FF0 null", [](Api& a) { return a.Get3FF0(nullptr); }},
        {"Set3FE4 null", [](Api& a) { return a.Set3FE4(nullptr); }},
        {"GetString02C0 negative length", [&](Api& a) { return a.GetString02C0(buffer, -1) == -1 ? 0 : 1; }},
        {"Get02C3 null", [&](Api& a) { return a.Get02C3(&word, nullptr); }},
        {"Get0327 null", [](Api& a) { return a.Get0327(nullptr); }},
        {"Get3003 null", [&](Api& a) { return a.Get3003(nullptr, &value); }},
        {"Get3008 null", [](Api& a) { return a.Get3008(nullptr, 2); }},
        {"Get3008 count 0", [&](Api& a) { return a.Get3008(rec, 0); }},
        {"Get3008 count 5", [&](Api& a) { return a.Get3008(rec, 5); }},
        {"Get3008 count -1", [&](Api& a) { return a.Get3008(rec, -1); }},
        {"GetOrigin null", [](Api& a) { return a.GetOrigin(nullptr); }},
        {"SetOrigin null", [](Api& a) { return a.SetOrigin(nullptr); }},
        {"Get3200 null", [&](Api& a) { return a.Get3200(&value, nullptr, &value); }},
        {"GetWorkOffset 53", [&](Api& a) { return a.GetWorkOffset(53, rec); }},
        {"SetWorkOffset 60", [&](Api& a) { return a.SetWorkOffset(60, rec); }},
        {"GetExtendedWorkOffset 0", [&](Api& a) { return a.GetExtendedWorkOffset(0, rec); }},
        {"GetExtendedWorkOffset 301", [&](Api& a) { return a.GetExtendedWorkOffset(301, rec); }},
        {"SetExtendedWorkOffset 301", [&](Api& a) { return a.SetExtendedWorkOffset(301, rec); }},
        {"Get346B -1", [&](Api& a) { return a.Get346B(-1, &value); }},
        {"Get346B onto the origin", [&](Api& a) { return a.Get346B(0x3106 - 0x346B + 0x10000, &value); }},
        {"Set347B 16", [](Api& a) { return a.Set347B(16, 1); }},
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
    for (const auto& [name, call] : calls)
    {
        SCOPED_TRACE(name);
        ScriptedMachine m(false);
        m.port.QueueReply({8}); // a size, were one asked
        EXPECT_EQ(call(Model(m)), 0);
        EXPECT_EQ(m.port.Trace(), "");
    }
    EXPECT_EQ(row, 0);
}

TEST(HalvoControlAPITest, ValueReadsGiveMinusOneOnFailure)
{
    const auto refused = [](std::uint16_t code) { return [code](CFakeRemotePort& p) { p.failOut = {code}; }; };
    RunModelCases({
        {"Get3A11", {}, Value([](Api& a) { return a.Get3A11(); }), "-1", "L O3A11 U", std::nullopt, refused(0x3A11)},
        {"Get3100", {}, Value([](Api& a) { return a.Get3100(); }), "-1", "L O3100 U", std::nullopt, refused(0x3100)},
        {"Get3684", {}, Value([](Api& a) { return a.Get3684(); }), "-1", "L O3684 U", std::nullopt, refused(0x3684)},
        {"a device value of -1 reads the same", {D({-1})}, Value([](Api& a) { return a.Get3000(); }), "-1",
         R(0x3000, 4)},
        {"Get3008 failing leaves the values", {W({1})}, ReadN<4>([](Api& a, int* v) { return a.Get3008(v, 2); }),
         "false 77 77 77 77", R(0x3008, 2)},
    });
}

TEST(HalvoControlAPITest, NoControllerFailsEverySlotButTheVersion)
{
    g_controller = nullptr;
    int rec[6] = {};
    EXPECT_STREQ(g_model.GetVersion(), "V051");
    EXPECT_FALSE(g_model.GetCurrentPosition(rec));
    EXPECT_FALSE(g_model.GetOrigin(rec));
    EXPECT_EQ(g_model.Get3000(), -1);
    EXPECT_EQ(g_model.GetString02C0(nullptr, 0), -1);
    EXPECT_FALSE(g_model.UseSimulator(0));
}

} // namespace
