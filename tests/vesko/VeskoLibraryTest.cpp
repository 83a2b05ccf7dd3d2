/*
 * Loads the built Vesko library and drives it through its exported interfaces, as a host program
 * would. The tests move outward from the library itself: its symbol list, its behaviour on
 * loading, requests without a machine, print queues on a private scheduler, and finally a
 * simulator in another process. The base fixture provides the `connect`, `control` and `model`
 * objects that the tests share.
 */
#include "abi/VeskoControlAPI.h"

#include "tests/support/ControlLibraryTest.h"
#include "tests/support/PrivateScheduler.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

namespace {

// Kept as an array so that `sizeof` counts the terminating zero: 12 characters plus 1 gives the 13
// that GetPrinterName returns.
constexpr char kDriver[] = "Mevorn Vesko";

class VeskoLibraryTest : public TControlLibraryTest<IVeskoControlAPI>
{
protected:
    VeskoLibraryTest() : TControlLibraryTest(DRAVIK_VESKO_LIBRARY, "GetVeskoControlAPI") {}
};

TEST_F(VeskoLibraryTest, ExportsExactlyItsThreeInterfaceGetters)
{
    // Comparing whole sets catches an extra exported symbol as well as a missing one.
    EXPECT_EQ(CLoadedLibrary::ExportedSymbols(DRAVIK_VESKO_LIBRARY),
              (std::set<std::string>{"GetRemoteConnectAPI", "GetRemoteControlAPI", "GetVeskoControlAPI"}));
}

TEST_F(VeskoLibraryTest, LoadingTouchesNothingAndTheObjectsStayTheSame)
{
    ExpectLoadingTouchesNothing("V100");
}

TEST_F(VeskoLibraryTest, UnconnectedMachineFailsEveryRequest)
{
    // Starting from 0 shows that a failed GetStatus still writes -1 to both values.
    int status0 = 0, status1 = 0;
    EXPECT_FALSE(connect->GetStatus(&status0, &status1));
    EXPECT_EQ(status0, -1);
    EXPECT_EQ(status1, -1);
    EXPECT_FALSE(connect->IsDeviceAlive());
    // The result is the size needed including the terminating zero, so an empty name gives 1 even
    // without a buffer.
    EXPECT_EQ(connect->GetPrinterName(nullptr, 0), 1);
    EXPECT_FALSE(connect->Reconnect());

    EXPECT_EQ(control->Get0207(), -1);
    EXPECT_EQ(control->NotSupported(1, 2), -1);

    int rec[6] = {7, 7, 7, 7, 7, 7};
    int a = 0, b = 0, c = 0;
    EXPECT_FALSE(model->GetCurrentPosition(rec));
    EXPECT_FALSE(model->GetOriginPosition(rec));
    EXPECT_FALSE(model->Get0280(&a, &b, &c));
    EXPECT_EQ(model->Set0281(0, 0, 0), 0);
    EXPECT_EQ(model->Send0FFB(), 0);
    EXPECT_EQ(model->Get0FFE(), -1);
    EXPECT_EQ(model->Get027C(), -1);
}

TEST_F(VeskoLibraryTest, ListsTheVeskoQueuesOnly)
{
    CPrivateScheduler scheduler;
    ASSERT_TRUE(scheduler.Start()) << scheduler.Error().toStdString();
    // The Halvo queue is added first, so index 0 can only name the Vesko queue if the list is
    // filtered by model.
    ASSERT_TRUE(scheduler.AddQueue(QStringLiteral("HalvoA"), CPrivateScheduler::ShippedPpd(QStringLiteral("halvo"))));
    ASSERT_TRUE(scheduler.AddQueue(QStringLiteral("VeskoA"), CPrivateScheduler::ShippedPpd(QStringLiteral("vesko")),
                                   QString(), QStringLiteral("usb://Mevorn/Vesko?serial=NOT-ATTACHED")));
    ASSERT_EQ(connect->EnumeratePrinters(), 1);
    EXPECT_STREQ(connect->GetPrinterNameAt(0), "VeskoA");
    // Its machine is absent: the connection fails and keeps the name asked for.
    EXPECT_FALSE(connect->Connect("VeskoA"));
    char name[8] = "";
    // Six characters and the terminating zero.
    EXPECT_EQ(connect->GetPrinterName(name, sizeof name), 7);
    EXPECT_STREQ(name, "VeskoA");
    EXPECT_TRUE(connect->Disconnect());
}

// What the program does with this model: the current position minus the origin position, read
// through the loaded library from a simulator in another process.
TEST_F(VeskoLibraryTest, PositionRelativeToTheOriginPositionFromTheSimulator)
{
    // Position and origin position differ in sign and size, so swapped operands or axes would
    // show. Using `origin` by mistake would give 12.340 for the first axis instead of 11.345.
    const std::array<std::int32_t, 6> position{12345, -6789, 101112, 0, -1, 2147483647};
    const std::array<std::int32_t, 6> originPosition{1000, 2000, -3000, 0, 0, 0};
    const std::array<std::int32_t, 6> origin{5, 5, 5, 5, 5, 5}; // request 0x3106, not the one used
    CSimulatorPeer peer(kDriver);
    ScriptIdentification(peer);
    // The replies are set before the process starts, because the peer answers from there.
    peer.requestReplies[0x0251] = RecordBytes(position);
    peer.requestReplies[0x025E] = RecordBytes(originPosition);
    peer.requestReplies[0x3106] = RecordBytes(origin);
    // The simulator ends with the library's disconnect and reports whether both reads reached it.
    ASSERT_TRUE(peer.StartProcess([](CSimulatorPeer& self) {
        const std::string trace = self.TraceText();
        const bool both = trace.find("Setup 41 01 0251") != std::string::npos &&
                          trace.find("Setup 41 01 025e") != std::string::npos;
        // This becomes the exit code that JoinProcess returns at the end of the test.
        return both ? 0 : 1;
    }));

    ASSERT_TRUE(model->UseSimulator(0));
    ASSERT_TRUE(connect->Connect(kDriver));
    char name[32] = "";
    EXPECT_EQ(connect->GetPrinterName(name, sizeof name), static_cast<int>(sizeof kDriver));
    EXPECT_STREQ(name, kDriver);

    int current[6] = {};
    int zero[6] = {};
    ASSERT_TRUE(model->GetCurrentPosition(current));
    ASSERT_TRUE(model->GetOriginPosition(zero));
    // In raw counts: 12345 - 1000 = 11345, -6789 - 2000 = -8789 and 101112 + 3000 = 104112.
    const double millimetres[3] = {(current[0] - zero[0]) * 0.001, (current[1] - zero[1]) * 0.001,
                                   (current[2] - zero[2]) * 0.001};
    EXPECT_DOUBLE_EQ(millimetres[0], 11.345);
    EXPECT_DOUBLE_EQ(millimetres[1], -8.789);
    EXPECT_DOUBLE_EQ(millimetres[2], 104.112);

    // Must come before JoinProcess, since the simulator ends on this disconnect.
    EXPECT_TRUE(connect->Disconnect());
    EXPECT_EQ(peer.JoinProcess(), 0);
}

} // namespace
