/*
 * Drives a control library through the interfaces its getters hand out: with no machine connected,
 * over a private print scheduler, and against a simulator in another process. The fixture base
 * supplies the connect, control and model objects that the tests call. The simulator tests share
 * one order: script the peer, start its process, connect, send requests, disconnect, then join.
 * The join returns the exit code of the peer's process, which has to be 0.
 */
#include "abi/HalvoControlAPI.h"

#include "tests/halvo/HalvoTestFiles.h"
#include "tests/support/ControlLibraryTest.h"
#include "tests/support/BlockedTime.h"
#include "tests/support/PrivateScheduler.h"
#include "tests/support/ScriptedMachine.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr char kDriver[] = "Mevorn Halvo";

class HalvoLibraryTest : public TControlLibraryTest<IHalvoControlAPI>
{
protected:
    HalvoLibraryTest() : TControlLibraryTest(DRAVIK_HALVO_LIBRARY, "GetHalvoControlAPI") {}
};

TEST_F(HalvoLibraryTest, ExportsExactlyItsThreeInterfaceGetters)
{
    ExpectExportsOnlyItsGetters();
}

TEST_F(HalvoLibraryTest, LoadingTouchesNothingAndTheObjectsStayTheSame)
{
    ExpectLoadingTouchesNothing("V051");
}

TEST_F(HalvoLibraryTest, UnconnectedMachineFailsEveryRequest)
{
    ExpectUnconnectedConnectAndControlFail();

    int rec[6] = {7, 7, 7, 7, 7, 7};
    EXPECT_FALSE(model->GetCurrentPosition(rec));
    EXPECT_FALSE(model->GetOrigin(rec));
    // Failure has no single form: the record readers return false, this number is -1, and the
    // correction returns 1, where 0 would mean success.
    EXPECT_EQ(model->Get3000(), -1);
    // The run cannot even announce itself.
    EXPECT_EQ(model->ExecuteMagazineCorrection(nullptr, nullptr, 1, nullptr, 0, 0), 1);
}

TEST_F(HalvoLibraryTest, ConnectSlotsOverThePrintScheduler)
{
    CPrivateScheduler scheduler;
    ASSERT_TRUE(scheduler.Start()) << scheduler.Error().toStdString();
    const QString ppd = CPrivateScheduler::ShippedPpd(QStringLiteral("halvo"));
    // Halvo machines on USB that are not attached to this computer, and a queue of another model.
    ASSERT_TRUE(scheduler.AddQueue(QStringLiteral("HalvoA"), ppd, QString(),
                                   QStringLiteral("usb://Mevorn/Halvo?serial=NOT-ATTACHED-A")));
    // This queue stands between the two Halvo queues, so a list that failed to skip it would count
    // 3 and put VeskoA at index 1.
    ASSERT_TRUE(scheduler.AddQueue(QStringLiteral("VeskoA"), scheduler.PpdWithDriverName(QStringLiteral("Mevorn Vesko"))));
    ASSERT_TRUE(scheduler.AddQueue(QStringLiteral("HalvoB"), ppd, QString(),
                                   QStringLiteral("usb://Mevorn/Halvo?serial=NOT-ATTACHED-B")));

    ASSERT_EQ(connect->EnumeratePrinters(), 2);
    ASSERT_NE(connect->GetPrinterNameAt(0), nullptr);
    ASSERT_NE(connect->GetPrinterNameAt(1), nullptr);
    EXPECT_STREQ(connect->GetPrinterNameAt(0), "HalvoA");
    EXPECT_STREQ(connect->GetPrinterNameAt(1), "HalvoB");
    EXPECT_EQ(connect->GetPrinterNameAt(2), nullptr);
    EXPECT_EQ(connect->GetPrinterNameAt(-1), nullptr);

    // The machine is absent: the connection fails at once and keeps the name asked for.
    const CBlockedTime blocked;
    EXPECT_FALSE(connect->Connect("HalvoB"));
    EXPECT_LT(blocked.Ms(), 3000); // the scheduler's answers, none of the protocol's waits
    // A null buffer asks for the size needed: the 6 characters of HalvoB and the terminator make
    // 7.
    EXPECT_EQ(connect->GetPrinterName(nullptr, 0), 7);
    char buffer[8] = "old";
    // One byte short: the call reports -1 and writes nothing, not even a cut name.
    EXPECT_EQ(connect->GetPrinterName(buffer, 6), -1);
    EXPECT_STREQ(buffer, "old");
    EXPECT_EQ(connect->GetPrinterName(buffer, 7), 7);
    EXPECT_STREQ(buffer, "HalvoB");
    EXPECT_FALSE(connect->Reconnect());
    EXPECT_FALSE(connect->IsDeviceAlive());

    // Disconnecting forgets the name, so there is nothing to reconnect to.
    EXPECT_TRUE(connect->Disconnect());
    EXPECT_EQ(connect->GetPrinterName(buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "");
    EXPECT_FALSE(connect->Reconnect());

    // A scheduler that does not answer cannot list anything.
    scheduler.Stop();
    EXPECT_EQ(connect->EnumeratePrinters(), -1);
    EXPECT_EQ(connect->GetPrinterNameAt(0), nullptr);
}

TEST_F(HalvoLibraryTest, PositionAndOriginFromTheSimulatorInAnotherProcess)
{
    const std::array<std::int32_t, 6> position{12345, -6789, 101112, 0, -1, 2147483647};
    const std::array<std::int32_t, 6> origin{1000, 2000, -3000, 4, 5, 6};
    CSimulatorPeer peer(kDriver);
    ScriptIdentification(peer);
    // The first two bytes are the length, high byte first, and it counts itself: 2 + 8 = 10. The
    // library leaves them out and returns 9 below, the 8 characters of the text and the
    // terminator.
    peer.deviceId = {0, 10, 'M', 'D', 'L', ':', 'S', 'I', 'M', ';'};
    peer.requestReplies[0x0251] = RecordBytes(position);
    peer.requestReplies[0x3106] = RecordBytes(origin);
    // A fatal assertion inside a helper leaves just the helper; the wrapper ends the test too, so
    // nothing is sent to a simulator that did not start.
    ASSERT_NO_FATAL_FAILURE(StartSimulatorExpecting(peer, {0x0251, 0x3106}));
    ASSERT_NO_FATAL_FAILURE(ConnectToSimulator(kDriver));

    int read[6] = {};
    ASSERT_TRUE(model->GetCurrentPosition(read));
    EXPECT_EQ(std::to_array(read), position);
    ASSERT_TRUE(model->GetOrigin(read));
    EXPECT_EQ(std::to_array(read), origin);
    char id[16] = "";
    EXPECT_EQ(control->GetDeviceId(id, sizeof id), 9);
    EXPECT_STREQ(id, "MDL:SIM;");

    EXPECT_TRUE(connect->Disconnect());
    EXPECT_EQ(peer.JoinProcess(), 0);
}

// A folder of the test's own for the correction's description and log.
class CScratchFolder
{
public:
    CScratchFolder()
    {
        // mkdtemp writes the final name over the X's, so the pattern has to be a writable array.
        // On failure m_path stays empty and the destructor removes nothing.
        char pattern[] = "/tmp/dravik-halvo-XXXXXX";
        if (mkdtemp(pattern))
            m_path = pattern;
    }
    ~CScratchFolder()
    {
        if (!m_path.empty())
            std::filesystem::remove_all(m_path);
    }
    // A copy would own the same folder, and the first of the two destroyed would delete it under
    // the other.
    CScratchFolder(const CScratchFolder&) = delete;
    CScratchFolder& operator=(const CScratchFolder&) = delete;

    std::string PathOf(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

TEST_F(HalvoLibraryTest, MagazineCorrectionOnTheSimulatorInAnotherProcess)
{
    CScratchFolder files;
    // The jig's description, one touch a scan to keep the run short on real time.
    std::string description = ReadFileBytes(CorrectionJigDescriptionPath());
    // Both texts are 8 characters long. If the description no longer held REPEAT=3, find would
    // give npos and replace would throw out_of_range, so the run cannot silently keep another
    // setting.
    description.replace(description.find("REPEAT=3"), 8, "REPEAT=1");
    const std::string ini = files.PathOf("correction.ini");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the library opens it.
    std::ofstream(ini, std::ios::binary) << description;
    const std::string log = files.PathOf("correction.log");

    // The scripted machine answers behind the simulator; at the library's disconnect its process
    // ends and tells whether the machine holds the jig's magazine.
    CScriptedMachine machine;
    machine.donePolls = 1;
    CSimulatorPeer peer(kDriver);
    peer.device = &machine;
    ASSERT_TRUE(peer.StartProcess(
        [&machine](CSimulatorPeer&) {
            // This runs in the peer's process, where the machine's records are filled, so the
            // verdict travels back as an exit code: 0 when all four records match. Record 0x3606
            // holds the same 335, -53, 26652 that the log must show for offset #6.
            const bool corrected = machine.records[0x3FE6] == std::vector<int>{1} &&
                                   machine.records[0x3600] == std::vector<int>{250, -120, 26660} &&
                                   machine.records[0x3601] == std::vector<int>{264, -108, 26567} &&
                                   machine.records[0x3606] == std::vector<int>{335, -53, 26652};
            return corrected ? 0 : 1;
        },
        120000));

    ASSERT_NO_FATAL_FAILURE(ConnectToSimulator(kDriver));
    EXPECT_EQ(model->ExecuteMagazineCorrection(ini.c_str(), log.c_str(), 1, nullptr, 0, 1), 0);
    EXPECT_TRUE(connect->Disconnect());
    EXPECT_EQ(peer.JoinProcess(), 0);

    // The log is read byte for byte, so the carriage returns belong to the searched text; find
    // accepts whatever the log puts before the leading space.
    const std::string text = ReadFileBytes(log);
    EXPECT_NE(text.find(" MAGAZINE-CORRECTION_data_were_cleared.\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" STOCKER-OFFSET #6: 335 -53 26652\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" ExecuteMagazineCorrection(): Finished. (0:CORRECTION_RESULT_SUCCESS)\r\n"), std::string::npos);
}

} // namespace
