#include "binding/Halvo_util.h"
#include "binding/Vesko_util.h"
#include "common/MessageIds.h"
#include "libraries/PreferenceInfo.h"
#include "tests/binding/FakeLibraries.h"
#include "tests/support/PrivateScheduler.h"
#include "tests/support/SharedNameScope.h"

#include <gtest/gtest.h>

namespace {

// The Halvo and Vesko libraries of this build, loaded by file name through the program's own
// bindings as the program loads them: both interfaces of each are held at the versions the
// program asks for, and a machine that is not there gives no position.
TEST(BuiltControlLibraries, LoadThroughTheBindingsAndGiveNoPositionOfAnAbsentMachine)
{
    const CSharedNameScope names;
    ASSERT_TRUE(names.IsValid());
    CPrivateScheduler scheduler;
    ASSERT_TRUE(scheduler.Start()) << scheduler.Error().toStdString();
    CControlLibraryBinding::SetLibraryFolder(QStringLiteral(DRAVIK_CONTROL_LIBRARIES));
    CPreferenceInfo::GetInstance()->SetSelectDevice(QStringLiteral("Absent Mill"));

    CHalvo_util halvo;
    CVesko_util vesko;
    CControlLibraryBinding* const bindings[] = {&halvo, &vesko};
    for (CControlLibraryBinding* binding : bindings) {
        const QString path = binding->LibraryPath();
        SCOPED_TRACE(path.toStdString());
        int error = -7;
        ASSERT_TRUE(binding->Load(&error));
        EXPECT_EQ(error, MessageId::None);
        EXPECT_TRUE(binding->HasInterfaces());
        EXPECT_TRUE(IsLibraryLoaded(path));

        double xyz[3] = {9.0, 9.0, 9.0};
        EXPECT_FALSE(binding->GetActualPosition(xyz, &error));
        EXPECT_EQ(error, MessageId::NoDeviceResponse);
        EXPECT_EQ(xyz[0], 0.0);
        EXPECT_EQ(xyz[1], 0.0);
        EXPECT_EQ(xyz[2], 0.0);

        binding->Unload();
        EXPECT_FALSE(binding->IsModuleLoaded());
        EXPECT_FALSE(IsLibraryLoaded(path));
    }
    CControlLibraryBinding::SetLibraryFolder(QString());
    CPreferenceInfo::GetInstance()->Reset();
}

} // namespace
