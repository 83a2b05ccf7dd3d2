#pragma once

#include "platform/VirtualClock.h"
#include "remote/MillingRemoteController.h"
#include "tests/support/ConnectionlessController.h"
#include "tests/support/FakeRemotePort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// Requests run against a machine scripted at the port: the values as they travel, the traces of the
// request sequences, and a table runner that runs each case once for each device byte order.
namespace request_script {

using Bytes = std::vector<std::uint8_t>;

// A milling controller that has learned the byte order of a scripted machine, on virtual time.
struct ScriptedMachine
{
    explicit ScriptedMachine(bool bigEndian)
    {
        port.bigEndian = bigEndian;
        EXPECT_EQ(controller.Handshake(), 1);
        port.trace.clear();
    }
    void ExpectLockReleased() const
    {
        EXPECT_EQ(port.lockDepth, 0);
        EXPECT_FALSE(port.unbalanced);
    }

    CVirtualClock clock{1000};
    CFakeRemotePort port{clock};
    TConnectionlessController<CMillingRemoteController> controller{&port, clock};
};

// Values as they travel: bytes, 16-bit and 32-bit units, the units in the device's byte order.
class Wire
{
public:
    Wire(int size, std::initializer_list<long long> values)
    {
        for (long long value : values)
            m_units.emplace_back(size, value);
    }
    Wire operator+(const Wire& other) const
    {
        Wire all = *this;
        all.m_units.insert(all.m_units.end(), other.m_units.begin(), other.m_units.end());
        return all;
    }
    Bytes Encode(bool bigEndian) const
    {
        Bytes bytes;
        for (const auto& [size, value] : m_units)
        {
            Bytes unit;
            for (int i = 0; i < size; ++i)
                unit.push_back(static_cast<std::uint8_t>(static_cast<unsigned long long>(value) >> (8 * i)));
            if (bigEndian)
                std::reverse(unit.begin(), unit.end());
            bytes.insert(bytes.end(), unit.begin(), unit.end());
        }
        return bytes;
    }

private:
    std::vector<std::pair<int, long long>> m_units;
};

inline Wire B(std::initializer_list<long long> values) { return Wire(1, values); }
inline Wire W(std::initializer_list<long long> values) { return Wire(2, values); }
inline Wire D(std::initializer_list<long long> values) { return Wire(4, values); }

inline Wire Text(const std::string& bytes)
{
    Wire wire(1, {});
    for (char c : bytes)
        wire = wire + B({static_cast<unsigned char>(c)});
    return wire;
}

inline std::string Code(std::uint16_t code)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04X", code);
    return text;
}

// Traces of the sequences: request and reply, command, completion wait.
inline std::string R(std::uint16_t code, int replyBytes)
{
    return "L O" + Code(code) + " I0001:8 I0003:" + std::to_string(replyBytes) + " U";
}
inline std::string C(std::uint16_t code) { return "L O" + Code(code) + " L I0001:8 U U"; }
inline std::string CD(std::uint16_t code) { return C(code) + " L I0001:8 U"; }

// A result and the outputs after it as one line.
inline std::string Out(bool ok, const std::vector<long long>& values = {})
{
    std::ostringstream text;
    text << (ok ? "true" : "false");
    for (long long value : values)
        text << ' ' << value;
    return text.str();
}

inline std::vector<long long> Values(const int* values, int count)
{
    return {values, values + count};
}

// A six-axis record with values of every sign and the largest one, as read and as sent.
using Record = std::array<int, 6>;
inline const Record REC{1, -2, 3, -40000, 500000, 0x7FFFFFFF};
inline const Wire REC_WIRE = D({1, -2, 3, -40000, 500000, 0x7FFFFFFF});
inline const std::string REC_READ = "true 1 -2 3 -40000 500000 2147483647";
// What an output holds when nothing was written to it.
inline Record Untouched() { return {77, 77, 77, 77, 77, 77}; }

// One request on a scripted machine: its result and outputs as text, its transfers, and the data of
// its last control OUT when given.
template <class TTarget>
struct TRequestCase
{
    const char* name;
    std::vector<Wire> replies;
    std::function<std::string(TTarget&)> run;
    std::string result;
    std::string trace;
    std::optional<Wire> payload{};
    std::function<void(CFakeRemotePort&)> script{};
};

// Runs every case once for each device byte order, on a fresh machine; `bind(machine)` gives the
// target that the case runs on.
template <class TTarget, class TBind>
void RunScriptedCases(const std::vector<TRequestCase<TTarget>>& cases, TBind&& bind)
{
    for (bool bigEndian : {false, true})
    {
        for (const TRequestCase<TTarget>& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (bigEndian ? ", big-endian device" : ", little-endian device"));
            ScriptedMachine m(bigEndian);
            for (const Wire& reply : c.replies)
                m.port.QueueReply(reply.Encode(bigEndian));
            if (c.script)
                c.script(m.port);
            EXPECT_EQ(c.run(bind(m)), c.result);
            EXPECT_EQ(m.port.Trace(), c.trace);
            if (c.payload)
            {
                EXPECT_FALSE(m.port.outPayloads.empty());
                if (!m.port.outPayloads.empty())
                {
                    EXPECT_EQ(m.port.outPayloads.back(), c.payload->Encode(bigEndian));
                }
            }
            m.ExpectLockReleased();
        }
    }
}

} // namespace request_script
