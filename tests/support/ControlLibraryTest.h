#pragma once

#include "abi/RemoteConnectAPI.h"
#include "abi/RemoteControlAPI.h"
#include "remote/RemoteController.h"
#include "remote/USBRemoteControlPort.h"
#include "tests/support/LoadedLibrary.h"
#include "tests/support/SharedNameScope.h"
#include "tests/support/SimulatorPeer.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

// A control library loaded as the program loads it (by absolute path, `TModel` its model interface
// exported as `modelExport`), under a shared-name prefix of the test's own, so that the simulator
// objects it makes are the test's and are removed afterwards.
template <class TModel>
class TControlLibraryTest : public testing::Test
{
protected:
    TControlLibraryTest(const char* path, const char* modelExport)
        : m_path(path), m_modelExport(modelExport), library(path)
    {
    }

    void SetUp() override
    {
        ASSERT_TRUE(names.IsValid());
        ASSERT_NE(library.Handle(), nullptr) << dlerror();
        const auto connectGetter = library.Symbol<IRemoteConnectAPI*()>("GetRemoteConnectAPI");
        const auto controlGetter = library.Symbol<IRemoteControlAPI*()>("GetRemoteControlAPI");
        const auto modelGetter = library.Symbol<TModel*()>(m_modelExport);
        ASSERT_TRUE(connectGetter && controlGetter && modelGetter);
        connect = connectGetter();
        control = controlGetter();
        model = modelGetter();
        ASSERT_TRUE(connect && control && model);
    }

    // The shared objects that exist under the test's name prefix.
    int SharedObjects() const
    {
        int count = 0;
        if (DIR* dir = opendir("/dev/shm"))
        {
            while (const dirent* entry = readdir(dir))
                count += std::string(entry->d_name).rfind(names.Prefix() + ".", 0) == 0 ? 1 : 0;
            closedir(dir);
        }
        return count;
    }

    // Versions need no controller, and nothing shared exists until an operation reaches the machine;
    // the objects stay the same; the first operation builds the controller, whose simulator port
    // prepares its events under the test's prefix; once unloaded the library is gone, and loaded
    // again its objects are constant data once more.
    void ExpectLoadingTouchesNothing(const char* modelVersion)
    {
        EXPECT_STREQ(connect->GetVersion(), "V100");
        EXPECT_STREQ(control->GetVersion(), "V100");
        EXPECT_STREQ(model->GetVersion(), modelVersion);
        EXPECT_EQ(SharedObjects(), 0);
        EXPECT_EQ(library.Symbol<IRemoteConnectAPI*()>("GetRemoteConnectAPI")(), connect);
        EXPECT_EQ(library.Symbol<IRemoteControlAPI*()>("GetRemoteControlAPI")(), control);
        EXPECT_EQ(library.Symbol<TModel*()>(m_modelExport)(), model);

        EXPECT_TRUE(connect->Disconnect());
        EXPECT_GT(SharedObjects(), 0);

        library.Unload();
        EXPECT_FALSE(CLoadedLibrary::IsLoaded(m_path));
        CLoadedLibrary again(m_path);
        ASSERT_NE(again.Handle(), nullptr);
        EXPECT_STREQ(again.Symbol<TModel*()>(m_modelExport)()->GetVersion(), modelVersion);
    }

    // Exactly the three interface getters are exported.
    void ExpectExportsOnlyItsGetters() const
    {
        EXPECT_EQ(CLoadedLibrary::ExportedSymbols(m_path),
                  (std::set<std::string>{"GetRemoteConnectAPI", "GetRemoteControlAPI", m_modelExport}));
    }

    // Without a machine the connect and control operations fail, and there is nothing to reconnect to.
    void ExpectUnconnectedConnectAndControlFail()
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
    }

    // Starts the simulator machine `peer` in another process; it ends with the library's disconnect
    // and reports whether every one of `requests` reached it.
    static void StartSimulatorExpecting(CSimulatorPeer& peer, std::vector<std::uint16_t> requests)
    {
        ASSERT_TRUE(peer.StartProcess([requests](CSimulatorPeer& self) {
            const std::string trace = self.TraceText();
            for (std::uint16_t request : requests)
            {
                char setup[32];
                std::snprintf(setup, sizeof setup, "Setup 41 01 %04x", request);
                if (trace.find(setup) == std::string::npos)
                    return 1;
            }
            return 0;
        }));
    }

    // Switches the library to the simulator and connects to it, under the driver's name.
    void ConnectToSimulator(const std::string& driver)
    {
        ASSERT_TRUE(model->UseSimulator(0));
        ASSERT_TRUE(connect->Connect(driver.c_str()));
        char name[32] = "";
        EXPECT_EQ(connect->GetPrinterName(name, sizeof name), static_cast<int>(driver.size() + 1));
        EXPECT_EQ(name, driver);
    }

    // A simulator machine that identifies as one of the current revision in the host's byte order.
    static void ScriptIdentification(CSimulatorPeer& peer)
    {
        peer.vendorReplies[CSimulatorPeer::ReplyKey(CUSBRemoteControlPort::VENDOR_REQUEST,
                                                    CRemoteController::REQUEST_IDENTIFY)] = {1, 0, 0x34, 0x12};
    }

    // A six-axis record in micrometres as the machine sends it, in the host's byte order.
    static std::vector<unsigned char> RecordBytes(const std::array<std::int32_t, 6>& record)
    {
        std::vector<unsigned char> bytes(sizeof record);
        std::memcpy(bytes.data(), record.data(), sizeof record);
        return bytes;
    }

private:
    const char* m_path;
    const char* m_modelExport;

protected:
    CSharedNameScope names;
    CLoadedLibrary library;
    IRemoteConnectAPI* connect = nullptr;
    IRemoteControlAPI* control = nullptr;
    TModel* model = nullptr;
};
