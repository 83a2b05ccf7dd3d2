/*
 * Builds tables of cases in which one operation is called on a model interface and its result,
 * outputs and traffic are compared with fixed text. Small wrappers turn operations of different
 * signatures into functions that return one line, such as "true 5 -6", so a single case type
 * serves them all. The table functions return fresh vectors, and the cases hold what they need by
 * value. The two Expect functions run their checks themselves, on scripted machines that the
 * caller's bind function turns into the interface under test.
 */
#pragma once

#include "tests/support/RequestScript.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <array>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Cases of a request table for the model interfaces of the control libraries: the shapes of their
// operations, each giving its result and outputs as one line, and the cases of the operations that
// every model interface shares.
template <class TApi>
struct TModelSlotCases
{
    using Run = std::function<std::string(TApi&)>;
    using Case = request_script::TRequestCase<TApi>;

    // A read of N values into an array that starts as 77s, so untouched outputs show.
    template <int N = 6>
    static Run ReadN(std::function<bool(TApi&, int*)> read)
    {
        // The outputs are printed even when the call fails, so a failing operation that wrote
        // something shows up as a value other than 77. The array is filled anew on each run. N
        // must be at least the number of values the operation writes, as it gets a bare pointer.
        return [read](TApi& a) {
            std::array<int, N> values;
            values.fill(77);
            const bool ok = read(a, values.data());
            return request_script::Out(ok, request_script::Values(values.data(), N));
        };
    }

    // An operation whose int result is the outcome: a value, -1 on failure, or 1 or 0.
    static Run Value(std::function<int(TApi&)> read)
    {
        // There is no separate success flag in the line: a failure shows as the plain number, such
        // as "-1".
        return [read](TApi& a) { return std::to_string(read(a)); };
    }

    // The value starts at zero, not 77, so an output left alone reads as 0. The cast lets any
    // integer type be printed as a number. T is named by the caller, since it cannot be deduced
    // from a lambda.
    template <typename T>
    static Run OutValue(std::function<bool(TApi&, T*)> read)
    {
        return [read](TApi& a) {
            T value{};
            const bool ok = read(a, &value);
            return request_script::Out(ok, {static_cast<long long>(value)});
        };
    }

    // For operations without outputs; the line is just the outcome, "true" or "false".
    static Run Ok(std::function<bool(TApi&)> write)
    {
        return [write](TApi& a) { return request_script::Out(write(a)); };
    }

    // Every operation that the model interfaces share, each with its request, payload and result.
    static std::vector<Case> SharedOperationCases()
    {
        using namespace request_script;
        const Wire NONE(1, {});
        // Adapts a member function with two short outputs to the int array of ReadN. The noexcept
        // is part of the pointer type, so an operation declared without it does not compile here.
        const auto shorts = [](bool (TApi::*read)(short*, short*) noexcept) {
            return ReadN<2>([read](TApi& a, int* v) {
                // The operation needs real shorts to write to; they are then widened with their
                // sign, so 0xA0B0 is expected as 41136 - 65536 = -24400. They start at 0, so an
                // untouched output shows as 0 here, not 77.
                short x = 0, y = 0;
                const bool ok = (a.*read)(&x, &y);
                v[0] = x;
                v[1] = y;
                return ok;
            });
        };
        // Many arguments are chosen out of range to pin down how they are narrowed. Set0258 and
        // Set3006 clamp (300 to 255, -1 to 0), while Set029A, Set3101 and Set3201 keep the low
        // byte (0x1FE to 0xFE) and Set3500 the low 16 bits. Send0270 picks its code by the low
        // byte, so 0x100 sends 0x0271. Byte reads must not be sign-extended: 0xFF gives 255.
        // Indexed operations show the code moving with the index: Get346B with 15 asks for 0x346B
        // + 15 = 0x347A.
        return {
            {"WriteRaw", {}, Ok([](TApi& a) { return a.WriteRaw("abc", 3); }), "true", "BO:3"},
            {"Send0004", {}, Ok([](TApi& a) { return a.Send0004(); }), "true", "L O0004 U"},
            {"Get0248", {}, ReadN<2>([](TApi& a, int* v) { return a.Get0248(v, v + 1); }), "true 5 -6", "L I0248:8 U",
             std::nullopt, [](CFakeRemotePort& p) { p.directReplies[0x0248] = D({5, -6}).Encode(p.bigEndian); }},
            {"GetCurrentPosition", {REC_WIRE}, ReadN([](TApi& a, int* v) { return a.GetCurrentPosition(v); }),
             REC_READ, R(0x0251, 24)},
            {"Get0253", {REC_WIRE}, ReadN([](TApi& a, int* v) { return a.Get0253(v); }), REC_READ, R(0x0253, 24)},
            {"Set0258 clamped", {}, Ok([](TApi& a) { return a.Set0258(300); }), "true", C(0x0258), B({255})},
            {"GetLimits", {D({-1, -2, -3, -4, -5, -6, 1, 2, 3, 4, 5, 6})},
             ReadN<12>([](TApi& a, int* v) { return a.GetLimits(v, v + 6); }), "true -1 -2 -3 -4 -5 -6 1 2 3 4 5 6",
             R(0x025B, 48)},
            {"Set0260", {}, Ok([](TApi& a) { return a.Set0260(REC.data(), 0x1234); }), "true", C(0x0260),
             W({0x1234, 0}) + REC_WIRE},
            {"Set0262", {}, Ok([](TApi& a) { return a.Set0262(REC.data(), 2); }), "true", C(0x0262),
             W({2, 0}) + REC_WIRE},
            {"Move", {}, Ok([](TApi& a) { return a.Move(REC.data(), 7); }), "true", C(0x0263), W({7, 0}) + REC_WIRE},
            {"Scan", {}, Ok([](TApi& a) { return a.Scan(REC.data(), 5, 6); }), "true", C(0x0264),
             W({5, 6}) + REC_WIRE},
            {"Send0270 set", {}, Ok([](TApi& a) { return a.Send0270(1); }), "true", C(0x0270), NONE},
            {"Send0270 with a clear low byte", {}, Ok([](TApi& a) { return a.Send0270(0x100); }), "true", C(0x0271),
             NONE},
            {"Send0272", {}, Ok([](TApi& a) { return a.Send0272(); }), "true", C(0x0272), NONE},
            {"Send0273", {}, Ok([](TApi& a) { return a.Send0273(); }), "true", C(0x0273), NONE},
            {"Send0276Value2", {}, Ok([](TApi& a) { return a.Send0276Value2(); }), "true", C(0x0276), B({2})},
            {"Send0276Value3", {}, Ok([](TApi& a) { return a.Send0276Value3(); }), "true", C(0x0276), B({3})},
            {"Send0276Value255", {}, Ok([](TApi& a) { return a.Send0276Value255(); }), "true", C(0x0276), B({255})},
            {"Send0279 bare", {}, Ok([](TApi& a) { return a.Send0279(); }), "true", "O0279", D({0})},
            {"Set029A low byte", {}, Ok([](TApi& a) { return a.Set029A(0x1FE); }), "true", C(0x029A), B({0xFE})},
            {"Send029B", {}, Ok([](TApi& a) { return a.Send029B(); }), "true", C(0x029B), NONE},
            {"Get02C3", {W({0x0102, 0xA0B0})}, shorts(&TApi::Get02C3), "true 258 -24400", R(0x02C3, 4)},
            {"Send02C4", {}, Ok([](TApi& a) { return a.Send02C4(); }), "true", C(0x02C4), NONE},
            {"Get02C8", {W({3, 4})}, shorts(&TApi::Get02C8), "true 3 4", R(0x02C8, 4)},
            {"Send0337", {}, Ok([](TApi& a) { return a.Send0337(); }), "true", CD(0x0337), NONE},
            {"Get3000", {D({-3})}, Value([](TApi& a) { return a.Get3000(); }), "-3", R(0x3000, 4)},
            {"Get3001", {D({3})}, Value([](TApi& a) { return a.Get3001(); }), "3", R(0x3001, 4)},
            {"Set3002", {}, Ok([](TApi& a) { return a.Set3002(11); }), "true", C(0x3002), D({11})},
            {"Get3003", {D({7, -8})}, ReadN<2>([](TApi& a, int* v) { return a.Get3003(v, v + 1); }), "true 7 -8",
             R(0x3003, 8)},
            {"Set3004", {}, Ok([](TApi& a) { return a.Set3004(-12); }), "true", C(0x3004), D({-12})},
            {"Get3005", {B({0xFF})}, Value([](TApi& a) { return a.Get3005(); }), "255", R(0x3005, 1)},
            {"Set3006 clamped", {}, Ok([](TApi& a) { return a.Set3006(-1); }), "true", C(0x3006), B({0})},
            {"Get3100", {B({200})}, Value([](TApi& a) { return a.Get3100(); }), "200", R(0x3100, 1)},
            {"Set3101 low byte", {}, Ok([](TApi& a) { return a.Set3101(0x1AB); }), "true", CD(0x3101), B({0xAB})},
            {"GetOrigin", {REC_WIRE}, ReadN([](TApi& a, int* v) { return a.GetOrigin(v); }), REC_READ, R(0x3106, 24)},
            {"SetOrigin", {}, Ok([](TApi& a) { return a.SetOrigin(REC.data()); }), "true", CD(0x3107), REC_WIRE},
            {"Get3200 zero-extended", {B({1, 2, 0xFF})},
             ReadN<3>([](TApi& a, int* v) { return a.Get3200(v, v + 1, v + 2); }), "true 1 2 255", R(0x3200, 3)},
            {"Set3201 low bytes", {}, Ok([](TApi& a) { return a.Set3201(1, 2, 0x103); }), "true", CD(0x3201),
             B({1, 2, 3})},
            {"GetExternalOffset", {REC_WIRE}, ReadN([](TApi& a, int* v) { return a.GetExternalOffset(v); }),
             REC_READ, R(0x3202, 24)},
            {"SetExternalOffset", {}, Ok([](TApi& a) { return a.SetExternalOffset(REC.data()); }), "true",
             CD(0x3335), REC_WIRE},
            {"GetWorkOffset 54", {REC_WIRE}, ReadN([](TApi& a, int* v) { return a.GetWorkOffset(54, v); }),
             REC_READ, R(0x3203, 24)},
            {"SetWorkOffset 59", {}, Ok([](TApi& a) { return a.SetWorkOffset(59, REC.data()); }), "true",
             CD(0x333B), REC_WIRE},
            {"GetExtendedWorkOffset 300", {REC_WIRE},
             ReadN([](TApi& a, int* v) { return a.GetExtendedWorkOffset(300, v); }), REC_READ, R(0x3334, 24)},
            {"SetExtendedWorkOffset 1", {}, Ok([](TApi& a) { return a.SetExtendedWorkOffset(1, REC.data()); }),
             "true", CD(0x333C), REC_WIRE},
            {"Get346B", {D({-5})}, OutValue<int>([](TApi& a, int* v) { return a.Get346B(15, v); }), "true -5",
             R(0x347A, 4)},
            {"Set347B", {}, Ok([](TApi& a) { return a.Set347B(0, 7); }), "true", CD(0x347B), D({7})},
            {"Set3500 low 16 bits", {}, Ok([](TApi& a) { return a.Set3500(0x12345); }), "true", C(0x3500),
             W({0x2345})},
        };
    }

    // The status block: whole, as the status words alone, and of another length. The status words,
    // an axis record, a 32-bit and a 16-bit value come in the device's order, then bytes passed on as
    // they came; on the big-endian device (a byte-order probe other than 0x1234) every corrected
    // value still reads in host order.
    static std::vector<Case> StatusBlockCases()
    {
        using namespace request_script;
        // The parts add up to the 56 bytes requested: 8 + 24 + 4 + 4 + 16. The 16-bit pair shows
        // whether values are corrected at their own width: on a big-endian device, swapping it as
        // one 32-bit value would give 0x01020000 instead of 258.
        const Wire head = D({0x11223344, 0x55667788}) + REC_WIRE + D({-5}) + W({0x0102, 0}) + D({0, 0, 0, 0});
        // Fourteen ints are the 56 bytes of the block. The 77s tell an output that was set to zero
        // from one never written.
        const Run block = [](TApi& a) {
            std::array<int, 14> values;
            values.fill(77);
            const bool ok = a.GetStatusBlock(values.data());
            return Out(ok, Values(values.data(), 14));
        };
        // The wire data is copied into the function because head is a local that is gone when the
        // case runs. Encoding waits until then too, as the byte order is taken from the port the
        // case runs on.
        const auto reply = [](const Wire& wire) {
            return [wire](CFakeRemotePort& p) { p.directReplies[0x0100] = wire.Encode(p.bigEndian); };
        };
        // All three cases make the same request for 56 bytes; the length of the reply decides the
        // outcome. With 8 bytes the call succeeds, but the two status outputs are -1, not the 1
        // and 2 sent, and the other twelve are zero. With 12 bytes it fails and leaves every
        // output alone.
        return {
            {"whole block in host order", {}, block,
             "true 287454020 1432778632 1 -2 3 -40000 500000 2147483647 -5 258 0 0 0 0", "L I0100:56 U",
             std::nullopt, reply(head)},
            {"status words only", {}, block, "true -1 -1 0 0 0 0 0 0 0 0 0 0 0 0", "L I0100:56 U", std::nullopt,
             reply(D({1, 2}))},
            {"any other length", {}, block, "false 77 77 77 77 77 77 77 77 77 77 77 77 77 77", "L I0100:56 U",
             std::nullopt, reply(D({1, 2, 3}))},
        };
    }

    // The bulk text of 0x02C0 by the text-buffer rule: size, copy, short buffer, no text.
    static std::vector<Case> BulkTextCases()
    {
        // The buffer is printed after the number, so "old" proves that nothing was copied. No case
        // may pass a length above its 8 chars.
        const auto text = [](int len, bool withBuffer) {
            return [len, withBuffer](TApi& a) {
                char buffer[8] = "old";
                const int n = a.GetString02C0(withBuffer ? buffer : nullptr, len);
                return std::to_string(n) + " " + buffer;
            };
        };
        // The text comes in two pieces that must be joined: A, B, then C and the terminating zero,
        // 4 bytes in all.
        const auto pieces = [](CFakeRemotePort& p) { p.bulkPieces = {{'A', 'B'}, {'C', 0}}; };
        const std::string trace = "L O02C0 L I0001:8 U BI BI U";
        // The size counts the terminator, so a length of 4 just fits "ABC" and 3 is refused with
        // -1. The trace is the same for the first three cases: the text is read to its end even
        // when just its size is wanted or the buffer is too short. When the first bulk read fails,
        // no second one is tried.
        return {
            {"size", {}, text(0, false), "4 old", trace, std::nullopt, pieces},
            {"copy", {}, text(4, true), "4 ABC", trace, std::nullopt, pieces},
            {"short buffer", {}, text(3, true), "-1 old", trace, std::nullopt, pieces},
            {"no text", {}, text(8, true), "-1 old", "L O02C0 L I0001:8 U BI U", std::nullopt,
             [](CFakeRemotePort& p) { p.failBulkIn = true; }},
        };
    }

    // A file handed to the port as one print job, with its document name.
    static void ExpectSendFileHandsTheFileToThePort(const std::function<TApi&(request_script::ScriptedMachine&)>& bind)
    {
        // The folder and the file in it are removed when the function ends. A failed ASSERT leaves
        // only this function; the calling test goes on.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const std::string path = dir.filePath(QStringLiteral("job.prn")).toStdString();
        // The unnamed stream is closed at the end of this statement, so the text is on disk before
        // SendFile opens the path.
        std::ofstream(path) << "Z0,0,0;\n";
        request_script::ScriptedMachine m(false);
        EXPECT_TRUE(bind(m).SendFile(path.c_str(), "Pocket"));
        // The trace must hold nothing else: the file goes out as a print job, without any other
        // exchange.
        EXPECT_EQ(m.port.Trace(), "Print");
        EXPECT_EQ(m.port.printedContent, "Z0,0,0;\n");
        EXPECT_EQ(m.port.printedDocName, "Pocket");
    }

    // Calls that must fail with 0 (false) before anything reaches the machine.
    static void ExpectRefusedBeforeAnyExchange(
        const std::vector<std::pair<const char*, std::function<long long(TApi&)>>>& calls,
        const std::function<TApi&(request_script::ScriptedMachine&)>& bind)
    {
        // Each call gets a new machine, so traffic from one cannot show in the trace of the next.
        for (const auto& [name, call] : calls)
        {
            // Names the failing call in the test output, as all of them share the same two
            // expectations.
            SCOPED_TRACE(name);
            request_script::ScriptedMachine m(false);
            m.port.QueueReply({8}); // a size, were one asked
            // A bool result converts to 0 or 1, so one comparison serves operations that return
            // false and those that return 0.
            EXPECT_EQ(call(bind(m)), 0);
            EXPECT_EQ(m.port.Trace(), "");
        }
    }
};
