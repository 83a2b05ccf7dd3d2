/*
 * Checks how the map chooses the binding of the current model and moves from one machine's control
 * library to another. The map is a single shared instance, so the fixture resets it and the
 * selected device around each test. The tests that change models point the bindings at fake
 * libraries, whose log gives the order of loads and unloads. The last test takes the model from
 * the driver of a queue on a private scheduler.
 */
#include "binding/RemoteControlDLLMap.h"
#include "common/Constants.h"
#include "common/MessageIds.h"
#include "libraries/PreferenceInfo.h"
#include "tests/binding/FakeLibraries.h"
#include "tests/support/PrivateScheduler.h"

#include <gtest/gtest.h>

namespace {

class BindingMapTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CRemoteControlDLLMap::ResetInstance();
        CPreferenceInfo::GetInstance()->SetSelectDevice(QStringLiteral("Mill"));
    }
    void TearDown() override
    {
        CRemoteControlDLLMap::ResetInstance();
        CPreferenceInfo::GetInstance()->Reset();
    }

    // Asks for the instance on each call, because a stored pointer could outlive a reset.
    CRemoteControlDLLMap* map() { return CRemoteControlDLLMap::GetInstance(); }
    static QString Library(const QString& variant, const char* name)
    {
        // For "VeskoControlAPI" this gives the variant's folder followed by
        // "/libVeskoControlAPI.so".
        return FakeLibraryFolder(variant) + QStringLiteral("/lib") + QString::fromLatin1(name) +
               QStringLiteral(".so");
    }
};

TEST_F(BindingMapTest, FourModelsInSearchOrderAndVeskoFirst)
{
    QStringList names;
    CRemoteControlDLLMap::GetSupportedDriverNames(names);
    EXPECT_EQ(names, (QStringList{DEVICE_NAME_TOBRIN, DEVICE_NAME_DRUMO, DEVICE_NAME_VESKO, DEVICE_NAME_HALVO}));
    // Nothing has set a model since the reset, so this is the default, although Vesko is third in
    // the list.
    EXPECT_EQ(map()->GetCurrentModel(), DEVICE_NAME_VESKO);
    for (const QString& name : names) {
        map()->SetCurrentModel(name);
        EXPECT_NE(map()->GetCurrentBinding(), nullptr) << name.toStdString();
    }
}

TEST_F(BindingMapTest, ModelWithoutBindingFailsWithTheFittingIds)
{
    // A model name without a binding can still be set; the lookup then gives null, and loading and
    // reading fail with different ids.
    map()->SetCurrentModel(QStringLiteral("Mevorn Halvo X"));
    EXPECT_EQ(map()->GetCurrentBinding(), nullptr);
    int error = 0;
    EXPECT_FALSE(map()->Load(&error));
    EXPECT_EQ(error, MessageId::RequiredFileMissing);
    double xyz[3] = {1, 2, 3};
    EXPECT_FALSE(map()->GetActualPosition(xyz, &error));
    EXPECT_EQ(error, MessageId::NoDeviceResponse);
    // The 3 set above became 0: the position is cleared even when there is no binding to ask.
    EXPECT_EQ(xyz[2], 0.0);
}

TEST_F(BindingMapTest, ChangingFromHalvoToVeskoFreesHalvoFirst)
{
    // Has to exist before the first Load, so that the fake library is the one found and its load
    // is logged.
    CFakeLibraryScope scope(QStringLiteral("good"));
    map()->SetCurrentModel(DEVICE_NAME_HALVO);
    ASSERT_TRUE(map()->Load(nullptr));
    int error = -7;
    ASSERT_TRUE(map()->ChangeModel(DEVICE_NAME_VESKO, &error));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(map()->GetCurrentModel(), DEVICE_NAME_VESKO);
    // The order matters: Halvo is gone before Vesko arrives, so the two libraries are not loaded
    // together.
    EXPECT_EQ(scope.Events(), (QStringList{"load halvo", "unload halvo", "load vesko"}));
    map()->Unload();
    map()->DeleteAll();
    // The current model had a binding until DeleteAll, which leaves none to find.
    EXPECT_EQ(map()->GetCurrentBinding(), nullptr);
    EXPECT_FALSE(IsLibraryLoaded(Library(QStringLiteral("good"), "VeskoControlAPI")));
}

TEST_F(BindingMapTest, FailedChangeKeepsTheWorkingMachineBound)
{
    // The Halvo library beside the Vesko one has the wrong version.
    CFakeLibraryScope scope(QStringLiteral("mixed"));
    map()->SetCurrentModel(DEVICE_NAME_VESKO);
    ASSERT_TRUE(map()->Load(nullptr));
    int error = 0;
    EXPECT_FALSE(map()->ChangeModel(DEVICE_NAME_HALVO, &error));
    // The error still tells why Halvo failed, although Vesko was loaded successfully afterwards.
    EXPECT_EQ(error, MessageId::RequiredFileMissing);
    EXPECT_EQ(map()->GetCurrentModel(), DEVICE_NAME_VESKO);
    // Vesko is freed to make room, Halvo is loaded, refused for its version and unloaded, and then
    // Vesko is loaded again.
    EXPECT_EQ(scope.Events(),
              (QStringList{"load vesko", "unload vesko", "load halvo", "unload halvo", "load vesko"}));
    EXPECT_FALSE(IsLibraryLoaded(Library(QStringLiteral("mixed"), "HalvoControlAPI")));

    // The machine still answers through the reloaded library.
    FakeControlState* state = LoadedFakeState(Library(QStringLiteral("mixed"), "VeskoControlAPI"));
    // The state is fetched after the change because the reload gave the library fresh data; a
    // pointer from before would be stale.
    ASSERT_NE(state, nullptr);
    // The library counts in thousandths: 2500 becomes 2.5.
    state->current[0] = 2500;
    double xyz[3] = {};
    EXPECT_TRUE(map()->GetActualPosition(xyz, &error));
    EXPECT_DOUBLE_EQ(xyz[0], 2.5);
}

TEST_F(BindingMapTest, ModelByPrinterFollowsTheQueuesDriver)
{
    CPrivateScheduler scheduler;
    ASSERT_TRUE(scheduler.Start()) << scheduler.Error().toStdString();
    ASSERT_TRUE(scheduler.AddQueue(QStringLiteral("Halvo"), CPrivateScheduler::ShippedPpd(QStringLiteral("halvo"))));
    map()->SetCurrentModelByPrinter(QStringLiteral("Halvo"));
    // The map started at Vesko, so Halvo can only come from the queue.
    EXPECT_EQ(map()->GetCurrentModel(), DEVICE_NAME_HALVO);
    // A queue that does not exist leaves the model as it was, not back at the default.
    map()->SetCurrentModelByPrinter(QStringLiteral("Not installed"));
    EXPECT_EQ(map()->GetCurrentModel(), DEVICE_NAME_HALVO);
}

} // namespace
