#include "abi/HalvoControlAPI.h"
#include "abi/RemoteConnectAPI.h"
#include "abi/RemoteControlAPI.h"

#include "remote/RemoteController.h"
#include "remote/USBRemoteControlPort.h"
#include "tests/support/LoadedLibrary.h"
#include "tests/support/PrivateScheduler.h"
#include "tests/support/ScriptedMachine.h"
#include "tests/support/SharedNameScope.h"
#include "tests/support/SimulatorPeer.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr char kDriver[] = "Mevorn Halvo";

// The shared objects that exist under the test's name prefix.
int SharedObjectsUnder(const std::string& prefix)
{
    int count = 0;
    if (DIR* dir = opendir("/dev/shm")) {
        while (const dirent* entry = readdir(dir))
            count += std::string(entry->d_name).rfind(prefix + ".", 0) == 0 ? 1 : 0;
        closedir(dir);
    }
    return count;
}

// The library as the program loads it, under a shared-name prefix of the test's own, so that the
// simulator objects it makes are the test's and are removed afterwards.
class HalvoLibraryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(names.IsValid());
        ASSERT_NE(library.Handle(), nullptr) << dlerror();
        const auto connectGetter = library.Symbol<IRemoteConnectAPI*()>("GetRemoteConnectAPI");
        const auto controlGetter = library.Symbol<IRemoteControlAPI*()>("GetRemoteControlAPI");
        const auto modelGetter = library.Symbol<IHalvoControlAPI*()>("GetHalvoControlAPI");
        ASSERT_TRUE(connectGetter && controlGetter && modelGetter);
        connect = connectGetter();
        control = controlGetter();
        model = modelGetter();
        ASSERT_TRUE(connect && control && model);
    }

    CSharedNameScope names;
    CLoadedLibrary library{DRAVIK_HALVO_LIBRARY};
    IRemoteConnectAPI* connect = nullptr;
    IRemoteControlAPI* control = nullptr;
    IHalvoControlAPI* model = nullptr;
};

TEST_F(HalvoLibraryTest, ExportsExactlyItsThreeInterfaceGetters)
{
    EXPECT_EQ(CLoadedLibrary::ExportedSymbols(DRAVIK_HALVO_LIBRARY),
              (std::set<std::string>{"GetRemoteConnectAPI", "GetRemoteControlAPI", "GetHalvoControlAPI"}));
}

TEST_F(HalvoLibraryTest, LoadingTouchesNothingAndTheObjectsStayTheSame)
{
    // Versions need no controller; nothing shared exists until an operation reaches the machine.
    EXPECT_STREQ(connect->GetVersion(), "V100");
    EXPECT_STREQ(control->GetVersion(), "V100");
    EXPECT_STREQ(model->GetVersion(), "V051");
    EXPECT_EQ(SharedObjectsUnder(names.Prefix()), 0);
    EXPECT_EQ(library.Symbol<IRemoteConnectAPI*()>("GetRemoteConnectAPI")(), connect);
    EXPECT_EQ(library.Symbol<IRemoteControlAPI*()>("GetRemoteControlAPI")(), control);
    EXPECT_EQ(library.Symbol<IHalvoControlAPI*()>("GetHalvoControlAPI")(), model);

    // The first operation builds the controller, whose simulator port prepares its events under the
    // test's prefix, taken by the library from the environment.
    EXPECT_TRUE(connect->Disconnect());
    EXPECT_GT(SharedObjectsUnder(names.Prefix()), 0);

    // Unloaded, the library is gone; loaded again, its objects are constant data once more.
    library.Unload();
    EXPECT_EQ(dlopen(DRAVIK_HALVO_LIBRARY, RTLD_NOW | RTLD_NOLOAD), nullptr);
    CLoadedLibrary again(DRAVIK_HALVO_LIBRARY);
    ASSERT_NE(again.Handle(), nullptr);
    EXPECT_STREQ(again.Symbol<IHalvoControlAPI*()>("GetHalvoControlAPI")()->GetVersion(), "V051");
}

TEST_F(HalvoLibraryTest, UnconnectedMachineFailsEveryRequest)
{
    int status0 = 0, status1 = 0;
    EXPECT_FALSE(connect->GetStatus(&status0, &status1));
    EXPECT_EQ(status0, -1);
    EXPECT_EQ(status1, -1);
    EXPECT_FALSE(connect->IsDeviceAlive());
    EXPECT_EQ(connect->GetPrinterName(nullptr, 0), 1);
    EXPECT_TRUE(connect->Disconnect());
    EXPECT_FALSE(connect->Reconnect());

    EXPECT_EQ(control->Get0207(), -1);
    EXPECT_EQ(control->NotSupported(1, 2), -1);
    EXPECT_EQ(control->GetDeviceId(nullptr, 0), -1);
    EXPECT_FALSE(control->GetStatus(&status0, nullptr));

    int rec[6] = {7, 7, 7, 7, 7, 7};
    EXPECT_FALSE(model->GetCurrentPosition(rec));
    EXPECT_FALSE(model->GetOrigin(rec));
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
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(connect->Connect("HalvoB"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(connect->GetPrinterName(nullptr, 0), 7);
    char buffer[8] = "old";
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

// Six-axis records in micrometres as the machine sends them, in the host's byte order.
std::vector<unsigned char> RecordBytes(const std::array<std::int32_t, 6>& record)
{
    std::vector<unsigned char> bytes(sizeof record);
    std::memcpy(bytes.data(), record.data(), sizeof record);
    return bytes;
}

TEST_F(HalvoLibraryTest, PositionAndOriginFromTheSimulatorInAnotherProcess)
{
    const std::array<std::int32_t, 6> position{12345, -6789, 101112, 0, -1, 2147483647};
    const std::array<std::int32_t, 6> origin{1000, 2000, -3000, 4, 5, 6};
    CSimulatorPeer peer(kDriver);
    peer.vendorReplies[CSimulatorPeer::ReplyKey(CUSBRemoteControlPort::VENDOR_REQUEST,
                                                CRemoteController::REQUEST_IDENTIFY)] = {1, 0, 0x34, 0x12};
    peer.deviceId = {0, 10, 'M', 'D', 'L', ':', 'S', 'I', 'M', ';'};
    peer.requestReplies[0x0251] = RecordBytes(position);
    peer.requestReplies[0x3106] = RecordBytes(origin);
    // The simulator ends with the library's disconnect and reports whether both reads reached it.
    ASSERT_TRUE(peer.StartProcess([](CSimulatorPeer& self) {
        const std::string trace = self.TraceText();
        const bool both = trace.find("Setup 41 01 0251") != std::string::npos &&
                          trace.find("Setup 41 01 3106") != std::string::npos;
        return both ? 0 : 1;
    }));

    ASSERT_TRUE(model->UseSimulator(0));
    ASSERT_TRUE(connect->Connect(kDriver));
    char name[32] = "";
    EXPECT_EQ(connect->GetPrinterName(name, sizeof name), static_cast<int>(sizeof kDriver));
    EXPECT_STREQ(name, kDriver);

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
        char pattern[] = "/tmp/dravik-halvo-XXXXXX";
        if (mkdtemp(pattern))
            m_path = pattern;
    }
    ~CScratchFolder()
    {
        if (!m_path.empty())
            std::filesystem::remove_all(m_path);
    }
    CScratchFolder(const CScratchFolder&) = delete;
    CScratchFolder& operator=(const CScratchFolder&) = delete;

    std::string PathOf(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(HalvoLibraryTest, MagazineCorrectionOnTheSimulatorInAnotherProcess)
{
    CScratchFolder files;
    // The jig's description, one touch a scan to keep the run short on real time.
    std::string description = ReadFile(CorrectionJigDescriptionPath());
    description.replace(description.find("REPEAT=3"), 8, "REPEAT=1");
    const std::string ini = files.PathOf("correction.ini");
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
            const bool corrected = machine.records[0x3FE6] == std::vector<int>{1} &&
                                   machine.records[0x3600] == std::vector<int>{250, -120, 26660} &&
                                   machine.records[0x3601] == std::vector<int>{264, -108, 26567} &&
                                   machine.records[0x3606] == std::vector<int>{335, -53, 26652};
            return corrected ? 0 : 1;
        },
        120000));

    ASSERT_TRUE(model->UseSimulator(0));
    ASSERT_TRUE(connect->Connect(kDriver));
    EXPECT_EQ(model->ExecuteMagazineCorrection(ini.c_str(), log.c_str(), 1, nullptr, 0, 1), 0);
    EXPECT_TRUE(connect->Disconnect());
    EXPECT_EQ(peer.JoinProcess(), 0);

    const std::string text = ReadFile(log);
    EXPECT_NE(text.find(" MAGAZINE-CORRECTION_data_were_cleared.\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" STOCKER-OFFSET #6: 335 -53 26652\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" ExecuteMagazineCorrection(): Finished. (0:CORRECTION_RESULT_SUCCESS)\r\n"), std::string::npos);
}

} // namespace
