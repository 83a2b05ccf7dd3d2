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
#include <cstring>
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
        EXPECT_EQ(dlopen(m_path, RTLD_NOW | RTLD_NOLOAD), nullptr);
        CLoadedLibrary again(m_path);
        ASSERT_NE(again.Handle(), nullptr);
        EXPECT_STREQ(again.Symbol<TModel*()>(m_modelExport)()->GetVersion(), modelVersion);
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
