/*
 * Calls the virtual slots of the two API objects against a scripted machine and checks the result,
 * the transfers on the port and the state of the caller's buffers. Both objects are built with a
 * function that returns g_controller, so a test must point that global at its own machine, through
 * Control or Connect, before it calls a slot. Plain forwarding is checked by one table of cases;
 * failures, connection handling and exceptions have tests of their own. Across them runs one text
 * rule: a slot returns the size with the NUL, or -1 with the buffer left as it was.
 */
#include "remote/RemoteConnectAPI.h"
#include "remote/RemoteControlAPI.h"
#include "tests/support/RequestScript.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>

namespace {

using namespace request_script;

// The objects as a library keeps them: constant data reaching the controller of the test at hand.
CRemoteController* g_controller = nullptr;
// The API objects get this function and not a controller pointer, so a new value in g_controller
// redirects both of them at once without rebuilding either.
CRemoteController* TestController() noexcept
{
    return g_controller;
}
// constinit makes the build fail if the constructor needs code at start-up, so neither object can
// depend on the order in which globals are initialised.
constinit CRemoteConnectAPI g_connect(&TestController);
constinit CRemoteControlAPI g_control(&TestController);

// Sets the shared global as a side effect, so the last call of Control or Connect decides the
// machine for both objects. The machine must outlive each use of the returned reference.
IRemoteControlAPI& Control(ScriptedMachine& m)
{
    g_controller = &m.controller;
    return g_control;
}

IRemoteConnectAPI& Connect(ScriptedMachine& m)
{
    g_controller = &m.controller;
    return g_connect;
}

// A text slot: the size a null buffer is told, then the result and the text of a full read.
std::string TextSlot(int (IRemoteControlAPI::*slot)(char*, int), IRemoteControlAPI& api)
{
    // Both calls are full reads from the device, so a case needs two replies in its script and its
    // trace shows the request twice. For "V3" both return 3, two characters and the NUL.
    const int size = (api.*slot)(nullptr, 0);
    // The old text makes a read that fails visible: the case would then end in "-1 old".
    char buffer[64] = "old";
    const int copied = (api.*slot)(buffer, sizeof buffer);
    return std::to_string(size) + " " + std::to_string(copied) + " " + buffer;
}

TEST(RemoteControlAPITest, SlotsForwardToTheirRequests)
{
    const Wire none(1, {});
    const auto twice = [](const std::string& trace) { return trace + " " + trace; };
    // A row holds a name, the replies, the call, the expected result as text and the expected
    // trace, then optionally the payload and a hook that prepares the port. An empty trace, as for
    // GetVersion, means that the device is not touched. In the row for index 0 four bytes arrive
    // but the size is 3, because the text ends at its first NUL. 16909060 is 0x01020304 in
    // decimal.
    RunScriptedCases<IRemoteControlAPI>(
        {
            {"GetVersion", {}, [](IRemoteControlAPI& a) { return std::string(a.GetVersion()); }, "V100", ""},
            {"GetString0211", {Text("V3"), Text("V3")},
             [](IRemoteControlAPI& a) { return TextSlot(&IRemoteControlAPI::GetString0211, a); }, "3 3 V3",
             twice(R(0x0211, 2))},
            {"GetString0101 index 0", {Text({'A', 'B', 0, 'x'}), Text({'A', 'B', 0, 'x'})},
             [](IRemoteControlAPI& a) { return TextSlot(&IRemoteControlAPI::GetString0101, a); }, "3 3 AB",
             twice(R(0x0101, 4))},
            {"GetString0200", {Text("V1"), Text("V1")},
             [](IRemoteControlAPI& a) { return TextSlot(&IRemoteControlAPI::GetString0200, a); }, "3 3 V1",
             twice(R(0x0200, 2))},
            {"GetString0202", {Text("V22"), Text("V22")},
             [](IRemoteControlAPI& a) { return TextSlot(&IRemoteControlAPI::GetString0202, a); }, "4 4 V22",
             twice(R(0x0202, 3))},
            {"Get0207", {D({7})}, [](IRemoteControlAPI& a) { return std::to_string(a.Get0207()); }, "7",
             R(0x0207, 4)},
            {"Get0230 of -1 reads as a failure would", {D({-1})},
             [](IRemoteControlAPI& a) { return std::to_string(a.Get0230()); }, "-1", R(0x0230, 4)},
            {"Get023A", {D({0x01020304})}, [](IRemoteControlAPI& a) { return std::to_string(a.Get023A()); },
             "16909060", R(0x023A, 4)},
            {"Set023F", {}, [](IRemoteControlAPI& a) { return Out(a.Set023F(-2)); }, "true", C(0x023F), D({-2})},
            {"Set0240", {}, [](IRemoteControlAPI& a) { return Out(a.Set0240(3)); }, "true", C(0x0240), D({3})},
            {"Set0241", {}, [](IRemoteControlAPI& a) { return Out(a.Set0241(4)); }, "true", C(0x0241), D({4})},
            {"Send0275 sends 0", {}, [](IRemoteControlAPI& a) { return Out(a.Send0275()); }, "true", C(0x0275),
             D({0})},
            {"Send0274", {}, [](IRemoteControlAPI& a) { return Out(a.Send0274()); }, "true", C(0x0274), none},
            {"Set0290", {}, [](IRemoteControlAPI& a) { return Out(a.Set0290(1, -2, 3)); }, "true", C(0x0290),
             D({1, -2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
            {"NotSupported", {}, [](IRemoteControlAPI& a) { return std::to_string(a.NotSupported(1, 2)); }, "-1",
             ""},
            {"Send02E6", {}, [](IRemoteControlAPI& a) { return Out(a.Send02E6()); }, "true", C(0x02E6), none},
            {"ReadStatusBlock", {}, [](IRemoteControlAPI& a) {
                 unsigned char block[16] = {};
                 // Sixteen bytes are asked for and the device has ten, so the slot returns 10.
                 // Byte 8 is the first after the two status words, so its value 9 does not depend
                 // on the byte order.
                 const int read = a.ReadStatusBlock(block, sizeof block);
                 return std::to_string(read) + " " + std::to_string(block[8]);
             },
             "10 9", "L I0100:16 U", std::nullopt,
             [](CFakeRemotePort& p) { p.directReplies[0x0100] = {1, 0, 0, 0, 2, 0, 0, 0, 9, 10}; }},
            {"GetDeviceId", {}, [](IRemoteControlAPI& a) { return TextSlot(&IRemoteControlAPI::GetDeviceId, a); },
             "7 7 MDL:X;", twice("L O020C L I0001:8 U BI U"), std::nullopt,
             [](CFakeRemotePort& p) {
                 const Bytes id = {'M', 'D', 'L', ':', 'X', ';', 0};
                 // One piece for each of the two reads in TextSlot. The id has six characters, so
                 // both reads return 7.
                 p.bulkPieces = {id, id};
             }},
        },
        Control);
}

TEST(RemoteControlAPITest, FailuresAreMinusOneAndLeaveTheBufferAlone)
{
    ScriptedMachine m(false);
    m.port.failOut = {0x0207, 0x0211, 0x020C};
    IRemoteControlAPI& api = Control(m);
    EXPECT_EQ(api.Get0207(), -1);
    char buffer[8] = "old";
    EXPECT_EQ(api.GetString0211(buffer, sizeof buffer), -1);
    // Asking for the size needs the same device read, so a refused request gives -1 here too and
    // not a size of 0.
    EXPECT_EQ(api.GetString0211(nullptr, 0), -1);
    EXPECT_EQ(api.GetDeviceId(nullptr, 0), -1);
    EXPECT_STREQ(buffer, "old");

    // An empty reply is no text; a text longer than the buffer is not cut.
    m.port.QueueReply({});
    EXPECT_EQ(api.GetString0200(buffer, sizeof buffer), -1);
    m.port.QueueReply(Text("ABCDEFGHIJ").Encode(false));
    // Ten characters need 11 bytes with the NUL and the buffer has 8, so the text is refused
    // whole.
    EXPECT_EQ(api.GetString0200(buffer, sizeof buffer), -1);
    EXPECT_STREQ(buffer, "old");

    // Bytes asked into no buffer are refused before any transfer.
    m.port.trace.clear();
    EXPECT_EQ(api.ReadStatusBlock(nullptr, 56), -1);
    EXPECT_EQ(m.port.Trace(), "");
    m.ExpectLockReleased();
}

TEST(RemoteConnectAPITest, StatusWordsAreStoredWhereAsked)
{
    ScriptedMachine m(true);
    m.port.statusWord0 = 0x11;
    m.port.idleStatus = 0x22;
    IRemoteConnectAPI& api = Connect(m);
    int status0 = 0, status1 = 0;
    EXPECT_TRUE(api.GetStatus(&status0, &status1));
    EXPECT_EQ(status0, 0x11);
    EXPECT_EQ(status1, 0x22);
    // Both words come from a single 8-byte read under one lock, so they belong to the same moment.
    EXPECT_EQ(m.port.Trace(), "L I0001:8 U");

    // A null pointer is skipped, never written through; the control object answers the same.
    status1 = 0;
    EXPECT_TRUE(api.GetStatus(nullptr, &status1));
    EXPECT_EQ(status1, 0x22);
    EXPECT_TRUE(Control(m).GetStatus(&status0, nullptr));

    // Unread: -1 in both words, and false.
    m.port.failIn = {0x0001};
    EXPECT_FALSE(api.GetStatus(&status0, &status1));
    EXPECT_EQ(status0, -1);
    EXPECT_EQ(status1, -1);
    m.ExpectLockReleased();
}

TEST(RemoteConnectAPITest, ConnectionSlots)
{
    ScriptedMachine m(false);
    IRemoteConnectAPI& api = Connect(m);
    EXPECT_STREQ(api.GetVersion(), "V100");

    // The printer name by the text-buffer rule.
    m.port.printerName = "AB";
    char buffer[4] = "xyz";
    EXPECT_EQ(api.GetPrinterName(nullptr, 0), 3);
    // "AB" needs 3 bytes with its NUL. Two is one short, so nothing is written; the read with
    // exactly 3 succeeds.
    EXPECT_EQ(api.GetPrinterName(buffer, 2), -1);
    EXPECT_STREQ(buffer, "xyz");
    EXPECT_EQ(api.GetPrinterName(buffer, 3), 3);
    EXPECT_STREQ(buffer, "AB");
    m.port.printerName.clear();
    // An empty printer name is still a text and counts its NUL, unlike an empty device reply,
    // which is a failure.
    EXPECT_EQ(api.GetPrinterName(nullptr, 0), 1);

    m.port.trace.clear();
    m.port.isOpen = false;
    EXPECT_FALSE(api.IsDeviceAlive());
    EXPECT_TRUE(api.Connect(nullptr));
    EXPECT_TRUE(api.IsDeviceAlive());
    EXPECT_TRUE(api.Reconnect());
    EXPECT_TRUE(api.Disconnect());
    // Connect and Reconnect both open the port and then identify the device by a 4-byte read.
    // Reconnect does so without a Close before it; the only Close comes from Disconnect.
    EXPECT_EQ(m.port.Trace(), "Alive Open L I0002:4 U Alive Open L I0002:4 U Close");
    EXPECT_EQ(api.EnumeratePrinters(), -1);
    EXPECT_EQ(api.GetPrinterNameAt(0), nullptr);
}

// A port whose every transfer throws, as an allocation inside it might.
class CThrowingPort final : public IRemoteControlPort
{
public:
    bool Open() override { throw std::bad_alloc(); }
    bool Close() override { throw std::bad_alloc(); }
    bool IsAlive() override { throw std::bad_alloc(); }
    bool EnsureOpen() override { throw std::bad_alloc(); }
    bool PrintFile(const PortFile&, const char*) override { throw std::bad_alloc(); }
    bool ControlOut(std::uint16_t, const void*, int) override { throw std::bad_alloc(); }
    int ControlIn(std::uint16_t, void*, int) override { throw std::bad_alloc(); }
    bool BulkOut(const void*, int) override { throw std::bad_alloc(); }
    int BulkIn(void*, int) override { throw std::bad_alloc(); }
    const std::string& GetPrinterName() override { throw std::bad_alloc(); }
    // The lock works, so an exception starts inside a transfer while the lock may be held, and not
    // at the lock itself.
    bool Lock(std::uint32_t) override { return true; }
    void Unlock() override {}
};

TEST(RemoteConnectAPITest, NothingThrowsOutOfASlotAndNoControllerFailsEverySlot)
{
    CVirtualClock clock;
    CThrowingPort port;
    TConnectionlessController<CMillingRemoteController> throwing(&port, clock);
    // The casts give both list elements one type. The second pass runs the same checks with no
    // controller at all.
    for (CRemoteController* controller : {static_cast<CRemoteController*>(&throwing), (CRemoteController*)nullptr})
    {
        SCOPED_TRACE(controller ? "throwing port" : "no controller");
        g_controller = controller;
        int status0 = 0, status1 = 0;
        char buffer[8] = "old";
        EXPECT_FALSE(g_connect.Connect("A"));
        EXPECT_FALSE(g_connect.Reconnect());
        EXPECT_FALSE(g_connect.IsDeviceAlive());
        EXPECT_EQ(g_connect.GetPrinterName(buffer, sizeof buffer), -1);
        // Disconnect is the exception among these slots: it reports true both when the port throws
        // and when there is no controller.
        EXPECT_TRUE(g_connect.Disconnect());
        EXPECT_FALSE(g_connect.GetStatus(&status0, &status1));
        // The words started at 0, so -1 shows that the slot wrote them even though no status could
        // be read.
        EXPECT_EQ(status0, -1);
        EXPECT_EQ(status1, -1);
        EXPECT_EQ(g_control.Get0207(), -1);
        EXPECT_EQ(g_control.GetString0200(buffer, sizeof buffer), -1);
        EXPECT_EQ(g_control.ReadStatusBlock(buffer, sizeof buffer), -1);
        EXPECT_FALSE(g_control.Send02E6());
        EXPECT_STREQ(buffer, "old");
    }
    // After the loop g_controller is null, so the version is answered without a controller.
    EXPECT_STREQ(g_control.GetVersion(), "V100");
}

} // namespace
