/*
 * Runs the Vesko model object against scripted machines and compares return values, port traces
 * and payload bytes. One global model object serves all the tests and finds its controller through
 * a function, so `Model` switches the controller and then returns that same object. The request
 * tables cover what is particular to Vesko, and the shared case class supplies the operations
 * common to both models. The last tests check refused arguments and a model without a controller.
 */
#include "vesko/VeskoControlAPI.h"

#include "tests/support/ModelSlotCases.h"
#include "tests/support/RequestScript.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace request_script;

using Api = IVeskoControlAPI;
using Case = TRequestCase<Api>;
using S = TModelSlotCases<Api>;

// The model object as the library keeps it, reaching the controller of the case at hand.
CMillingRemoteController* g_controller = nullptr;
// The model receives this function rather than a controller, so the controller can change from
// case to case while the model object stays the same.
CMillingRemoteController* TestController() noexcept
{
    return g_controller;
}
// `constinit` makes the build fail if the object ever needs code to run at load time; the address
// of a function is a constant, so it qualifies.
constinit VeskoControlAPI g_model(&TestController);

// The returned object is usable only as long as `m` lives, because the global pointer leads into
// it. Every case has to come through here, or the model would still reach the controller of an
// earlier case.
Api& Model(ScriptedMachine& m)
{
    g_controller = &m.controller;
    return g_model;
}

void RunModelCases(const std::vector<Case>& cases)
{
    RunScriptedCases(cases, Model);
}

const Wire NONE(1, {});
// A ratio of one is expressed as 1000000. Set0281 adds each deviation to that value and sends
// these three as denominators: 500 goes out as 1000500 and -250 as 999750. INT_MAX - 1000000 still
// fits, giving exactly INT_MAX, while INT_MAX - 999999 is one too many and is refused with nothing
// sent.
const Wire UNIT3 = D({1000000, 1000000, 1000000});

// A 16-byte record of the 0x0327 shape, read through `read`: the result and its six fields.
std::function<std::string(Api&)> Record16(bool (Api::*read)(DeviceRecord0327*) noexcept)
{
    return [read](Api& a) {
        // The 77s are sentinels: a failed read must leave the whole record alone, as the 15-byte
        // reply shows by returning six of them.
        DeviceRecord0327 r{77, 77, 77, {77, 77, 77}};
        const bool ok = (a.*read)(&r);
        return Out(ok, {r.value0, r.value1, r.word0, r.words[0], r.words[1], r.words[2]});
    };
}

std::function<std::string(Api&)> Ratios()
{
    // The reply holds three numerators, then three denominators, and each result is the rounded
    // ratio in millionths minus 1000000. So 1000500 / 1000000 gives 500, and 2 / -3 gives -666667
    // - 1000000 = -1666667. A zero denominator or a result beyond 32 bits fails the whole call,
    // and the sentinels show that not even a valid first ratio is written then.
    return [](Api& a) {
        int r[3] = {77, 77, 77};
        const bool ok = a.Get0280(&r[0], &r[1], &r[2]);
        return Out(ok, Values(r, 3));
    };
}

// The requests in which the Vesko machine differs from the Halvo one, and its own.
TEST(VeskoControlAPITest, VeskoRequestsSendTheirCodesAndPayloads)
{
    // Two signed 32-bit values and four 16-bit words make up the 16 bytes. The last word, 0xBEEF,
    // must come back as 48879, which shows that words are not sign-extended.
    const Wire record16 = D({-1, 7}) + W({1, 2, 3, 0xBEEF});
    // A row holds the name, the scripted replies, the call, its expected result as text, the
    // expected trace and, for sent data, the payload. Narrow arguments follow different rules:
    // Set025A clamps (300 becomes 255, -5 becomes 0), whereas Set3469 looks at the low byte alone
    // and sends 0 or 1, so 0x100 sends 0 and 5 sends 1. Set0350 to Set0352 send their arguments in
    // reverse, the last two cut to 16 bits and the first kept at 32: (70000, 5, 0x10006) goes out
    // as 6, 5, 70000.
    RunModelCases({
        {"GetVersion", {}, [](Api& a) { return std::string(a.GetVersion()); }, "V100", ""},
        {"Set025A above a byte", {}, S::Ok([](Api& a) { return a.Set025A(300); }), "true", C(0x025A), B({255})},
        {"Set025A below zero", {}, S::Ok([](Api& a) { return a.Set025A(-5); }), "true", C(0x025A), B({0})},
        {"GetOriginPosition", {REC_WIRE}, S::ReadN([](Api& a, int* v) { return a.GetOriginPosition(v); }),
         REC_READ, R(0x025E, 24)},
        {"Set025F", {}, S::Value([](Api& a) { return a.Set025F(REC.data()); }), "1", CD(0x025F), REC_WIRE},
        {"Get0265", {REC_WIRE}, S::ReadN([](Api& a, int* v) { return a.Get0265(v); }), REC_READ, R(0x0265, 24)},
        {"Get027C", {D({-7})}, S::Value([](Api& a) { return a.Get027C(); }), "-7", R(0x027C, 4)},
        {"Set027D", {}, S::Ok([](Api& a) { return a.Set027D(-8); }), "true", C(0x027D), D({-8})},
        {"Get0280 three ratios", {D({1000500, 999000, 1000000}) + UNIT3}, Ratios(), "true 500 -1000 0",
         R(0x0280, 24)},
        {"Get0280 rounds and keeps the sign of negative denominators", {D({1, 2, -3, 3, -3, 2})}, Ratios(),
         "true -666667 -1666667 -2500000", R(0x0280, 24)},
        {"Get0280 zero denominator", {D({1000500, 1, 1, 1000000, 0, 1})}, Ratios(), "false 77 77 77",
         R(0x0280, 24)},
        {"Get0280 ratio beyond 32 bits", {D({1000500, INT_MAX, 1, 1000000, 1, 1})}, Ratios(), "false 77 77 77",
         R(0x0280, 24)},
        {"Set0281 zeros", {}, S::Value([](Api& a) { return a.Set0281(0, 0, 0); }), "1", CD(0x0281), UNIT3 + UNIT3},
        {"Set0281 deviations", {}, S::Value([](Api& a) { return a.Set0281(500, -250, INT_MAX - 1000000); }), "1",
         CD(0x0281), D({1000500, 999750, INT_MAX}) + UNIT3},
        {"Set0281 deviation that would overflow", {},
         S::Value([](Api& a) { return a.Set0281(0, INT_MAX - 999999, 0); }), "0", ""},
        {"Get0327 whole record", {record16}, Record16(&Api::Get0327), "true -1 7 1 2 3 48879", R(0x0327, 16)},
        {"Get0FFC whole record", {record16}, Record16(&Api::Get0FFC), "true -1 7 1 2 3 48879", R(0x0FFC, 16)},
        {"Get0FFC with 15 bytes", {D({-1, 7}) + W({1, 2, 3}) + B({0xEF})}, Record16(&Api::Get0FFC),
         "false 77 77 77 77 77 77", R(0x0FFC, 15)},
        {"Set0350", {}, S::Ok([](Api& a) { return a.Set0350(1, 2, 3); }), "true", C(0x0350), W({3, 2}) + D({1})},
        {"Set0350 wide values", {}, S::Ok([](Api& a) { return a.Set0350(70000, 5, 0x10006); }), "true", C(0x0350),
         W({6, 5}) + D({70000})},
        {"Set0351", {}, S::Ok([](Api& a) { return a.Set0351(-1, -2, -3); }), "true", C(0x0351),
         W({0xFFFD, 0xFFFE}) + D({-1})},
        {"Set0352", {}, S::Ok([](Api& a) { return a.Set0352(9, 8, 7); }), "true", C(0x0352), W({7, 8}) + D({9})},
        {"Set3469 with a clear low byte", {}, S::Ok([](Api& a) { return a.Set3469(0x100); }), "true", C(0x3469),
         B({0})},
        {"Set3469 with 2", {}, S::Ok([](Api& a) { return a.Set3469(2); }), "true", C(0x3469), B({1})},
        {"Set3469 with 5", {}, S::Ok([](Api& a) { return a.Set3469(5); }), "true", C(0x3469), B({1})},
        {"Set3501 three 16-bit values", {}, S::Ok([](Api& a) { return a.Set3501(1, -1, 0x12345); }), "true",
         C(0x3501), W({1, 0xFFFF, 0x2345})},
        {"Get0FFE", {B({0xFE})}, S::Value([](Api& a) { return a.Get0FFE(); }), "254", R(0x0FFE, 1)},
        {"Get0FFF", {B({3})}, S::Value([](Api& a) { return a.Get0FFF(); }), "3", R(0x0FFF, 1)},
        {"Set0FFD", {}, S::Ok([](Api& a) { return a.Set0FFD(0x1AB, 2); }), "true", C(0x0FFD), B({0xAB, 1})},
        {"Set0FFD with a clear low byte of the flag", {}, S::Ok([](Api& a) { return a.Set0FFD(1, 0x100); }), "true",
         C(0x0FFD), B({1, 0})},
        {"Send0FFB", {}, S::Value([](Api& a) { return a.Send0FFB(); }), "1", CD(0x0FFB), NONE},
    });
}

TEST(VeskoControlAPITest, FailuresOfTheVeskoRequests)
{
    // Builds a setup step that makes the port fail the given request code, so the trace stops at
    // that request. Value reads then return -1 and commands return 0.
    const auto refused = [](std::uint16_t code) { return [code](CFakeRemotePort& p) { p.failOut = {code}; }; };
    // The device takes the command, then reports an error while it is being done.
    const auto failsWhenDone = [](CFakeRemotePort& p) {
        // The order matters: the first status is clean and the second carries the error, so a
        // command that took the first one as success would wrongly return 1.
        p.QueueStatus(0, 1);
        p.QueueStatus(CRemoteController::STATUS_ERROR, 1);
    };
    RunModelCases({
        {"Get0FFE", {}, S::Value([](Api& a) { return a.Get0FFE(); }), "-1", "L O0FFE U", std::nullopt,
         refused(0x0FFE)},
        {"Get0FFF", {}, S::Value([](Api& a) { return a.Get0FFF(); }), "-1", "L O0FFF U", std::nullopt,
         refused(0x0FFF)},
        {"Get027C", {}, S::Value([](Api& a) { return a.Get027C(); }), "-1", "L O027C U", std::nullopt,
         refused(0x027C)},
        {"Set025F", {}, S::Value([](Api& a) { return a.Set025F(REC.data()); }), "0", "L O025F U", std::nullopt,
         refused(0x025F)},
        {"Send0FFB failing when done", {}, S::Value([](Api& a) { return a.Send0FFB(); }), "0", CD(0x0FFB),
         std::nullopt, failsWhenDone},
        {"Set0281 failing when done", {}, S::Value([](Api& a) { return a.Set0281(1, 2, 3); }), "0", CD(0x0281),
         std::nullopt, failsWhenDone},
        {"Set025F failing when done", {}, S::Value([](Api& a) { return a.Set025F(REC.data()); }), "0", CD(0x025F),
         std::nullopt, failsWhenDone},
    });
}

// The operations the Vesko model shares with the Halvo one, at their Vesko slots.
TEST(VeskoControlAPITest, SharedOperationsSendTheirRequestsAndTakeTheirReplies)
{
    RunModelCases(S::SharedOperationCases());
}

TEST(VeskoControlAPITest, StatusBlockWholeOrStatusWordsOnly)
{
    RunModelCases(S::StatusBlockCases());
}

TEST(VeskoControlAPITest, BulkTextByTheTextBufferRule)
{
    RunModelCases(S::BulkTextCases());
}

TEST(VeskoControlAPITest, SendFileHandsTheFileToThePort)
{
    // `Model` is passed as a function so that the shared check can apply it to a machine of its
    // own.
    S::ExpectSendFileHandsTheFileToThePort(Model);
}

// Arguments that cannot be right fail before anything reaches the machine.
TEST(VeskoControlAPITest, RefusedArgumentsSendNothing)
{
    // Valid destinations for the remaining arguments, so that one argument at a time is wrong.
    // Get0248, for example, gets a good first pointer and a null second one, which a check of the
    // first alone would let through.
    int rec[6] = {};
    int value = 0;
    short word = 0;
    char buffer[8] = {};
    // The common result type lets false and 0 both count as a refusal; GetString02C0 signals
    // failure with -1 and is therefore mapped to 0. The last row guards against wrap-around: its
    // index is 0xFC8C, and 0x347B + 0xFC8C = 0x13107, which cut to 16 bits would be request 0x3107
    // instead of a slot in the intended range.
    const std::vector<std::pair<const char*, std::function<long long(Api&)>>> calls = {
        {"SendFile null path", [](Api& a) { return a.SendFile(nullptr, "Doc"); }},
        {"WriteRaw null data", [](Api& a) { return a.WriteRaw(nullptr, 3); }},
        {"WriteRaw negative length", [](Api& a) { return a.WriteRaw("abc", -1); }},
        {"GetStatusBlock null", [](Api& a) { return a.GetStatusBlock(nullptr); }},
        {"Get0248 null", [&](Api& a) { return a.Get0248(&value, nullptr); }},
        {"GetCurrentPosition null", [](Api& a) { return a.GetCurrentPosition(nullptr); }},
        {"GetOriginPosition null", [](Api& a) { return a.GetOriginPosition(nullptr); }},
        {"Set025F null", [](Api& a) { return a.Set025F(nullptr); }},
        {"Get0265 null", [](Api& a) { return a.Get0265(nullptr); }},
        {"GetLimits null", [&](Api& a) { return a.GetLimits(nullptr, rec); }},
        {"Set0262 null", [](Api& a) { return a.Set0262(nullptr, 1); }},
        {"Move null", [](Api& a) { return a.Move(nullptr, 1); }},
        {"Get0280 null", [&](Api& a) { return a.Get0280(&value, nullptr, &value); }},
        {"GetString02C0 negative length", [&](Api& a) { return a.GetString02C0(buffer, -1) == -1 ? 0 : 1; }},
        {"Get02C8 null", [&](Api& a) { return a.Get02C8(nullptr, &word); }},
        {"Get0327 null", [](Api& a) { return a.Get0327(nullptr); }},
        {"Get0FFC null", [](Api& a) { return a.Get0FFC(nullptr); }},
        {"Get3003 null", [&](Api& a) { return a.Get3003(&value, nullptr); }},
        {"Get3200 null", [&](Api& a) { return a.Get3200(nullptr, &value, &value); }},
        {"SetOrigin null", [](Api& a) { return a.SetOrigin(nullptr); }},
        {"GetExternalOffset null", [](Api& a) { return a.GetExternalOffset(nullptr); }},
        {"GetWorkOffset 53", [&](Api& a) { return a.GetWorkOffset(53, rec); }},
        {"SetWorkOffset 60", [&](Api& a) { return a.SetWorkOffset(60, rec); }},
        {"GetExtendedWorkOffset 0", [&](Api& a) { return a.GetExtendedWorkOffset(0, rec); }},
        {"SetExtendedWorkOffset 301", [&](Api& a) { return a.SetExtendedWorkOffset(301, rec); }},
        {"Get346B -1", [&](Api& a) { return a.Get346B(-1, &value); }},
        {"Get346B 16", [&](Api& a) { return a.Get346B(16, &value); }},
        {"Get346B null", [](Api& a) { return a.Get346B(0, nullptr); }},
        {"Set347B 16", [](Api& a) { return a.Set347B(16, 1); }},
        {"Set347B onto the origin", [](Api& a) { return a.Set347B(0x3107 - 0x347B + 0x10000, 1); }},
    };
    S::ExpectRefusedBeforeAnyExchange(calls, Model);
}

TEST(VeskoControlAPITest, NoControllerFailsEverySlotButTheVersion)
{
    // The model is called directly here, since going through `Model` would set a controller again.
    // Without one, each slot falls back to its own failure value: false, 0 or -1.
    g_controller = nullptr;
    int rec[6] = {};
    int a = 0, b = 0, c = 0;
    DeviceRecord0327 record{};
    // The version is a fixed text and needs no controller.
    EXPECT_STREQ(g_model.GetVersion(), "V100");
    EXPECT_FALSE(g_model.GetCurrentPosition(rec));
    EXPECT_FALSE(g_model.GetOriginPosition(rec));
    EXPECT_FALSE(g_model.Get0280(&a, &b, &c));
    EXPECT_EQ(g_model.Set0281(0, 0, 0), 0);
    EXPECT_EQ(g_model.Set025F(rec), 0);
    EXPECT_EQ(g_model.Send0FFB(), 0);
    EXPECT_EQ(g_model.Get027C(), -1);
    EXPECT_EQ(g_model.Get0FFE(), -1);
    EXPECT_FALSE(g_model.Get0FFC(&record));
    EXPECT_EQ(g_model.GetString02C0(nullptr, 0), -1);
    EXPECT_FALSE(g_model.UseSimulator(0));
}

} // namespace
