/*
 * Checks how the Halvo and Vesko bindings load a control library and turn its raw position records
 * into millimetres, with fake libraries built in variants standing behind them. A test picks a
 * variant through CFakeLibraryScope, loads a binding, and then reaches the state inside the loaded
 * library with LoadedFakeState, to set the answers and read back the call counters. That order
 * matters, since the state belongs to the library and can be fetched only after Load. A refused
 * load is expected to report RequiredFileMissing, and a failed read NoDeviceResponse with a zeroed
 * position.
 */
#include "binding/Halvo_util.h"
#include "binding/Vesko_util.h"
#include "common/MessageIds.h"
#include "libraries/PreferenceInfo.h"
#include "tests/binding/FakeLibraries.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <climits>
#include <memory>

namespace {

// The selected printer is what the bindings connect to.
class ControlBindingTest : public testing::Test
{
protected:
    void SetUp() override { CPreferenceInfo::GetInstance()->SetSelectDevice(QStringLiteral("Mill 1")); }
    void TearDown() override
    {
        // TearDown runs even when an ASSERT has ended a test early, so the tests need not unload
        // on every path. Unload is also called here on a binding that the test never loaded.
        halvo.Unload();
        vesko.Unload();
        CPreferenceInfo::GetInstance()->Reset();
    }

    // Reads the position; the error id is preset to a value no path leaves behind.
    bool Read(CControlLibraryBinding& binding, double xyz[3], int& error)
    {
        // No test expects 99, so a zero found afterwards was written by the read and not left over
        // from before it.
        xyz[0] = xyz[1] = xyz[2] = 99.0;
        error = -7;
        return binding.GetActualPosition(xyz, &error);
    }

    CHalvo_util halvo;
    CVesko_util vesko;
};

TEST_F(ControlBindingTest, RefusedLibrariesGive1305AndAReadCallsNothing)
{
    const struct
    {
        const char* variant;
        bool moduleStays; // the handle is kept after the failure
    } cases[] = {
        {"missing", false},                // no library file
        {"halvo-no-model-export", true},
        {"halvo-v050", true},
        {"halvo-no-connect-export", true},
        {"halvo-connect-v099", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variant);
        CFakeLibraryScope scope(QString::fromLatin1(c.variant));
        int error = -7;
        EXPECT_FALSE(halvo.Load(&error));
        EXPECT_EQ(error, MessageId::RequiredFileMissing);
        EXPECT_EQ(halvo.IsModuleLoaded(), c.moduleStays);
        // Asked apart from the binding's own answer, so that a library left loaded after its
        // handle was dropped shows up.
        EXPECT_EQ(IsLibraryLoaded(halvo.LibraryPath()), c.moduleStays);
        EXPECT_FALSE(halvo.HasInterfaces());

        double xyz[3];
        // In the rows where the module stays, the file is loaded but gives no interfaces, so the
        // read has to fail on the missing interfaces and not on a missing module.
        EXPECT_FALSE(Read(halvo, xyz, error));
        EXPECT_EQ(error, MessageId::NoDeviceResponse);
        EXPECT_EQ(xyz[0], 0.0);
        EXPECT_EQ(xyz[1], 0.0);
        EXPECT_EQ(xyz[2], 0.0);
        // The missing row has no loaded library and so no state to look at. In the others the
        // counters prove that the read failed before any call into the library.
        if (FakeControlState* state = LoadedFakeState(halvo.LibraryPath())) {
            EXPECT_EQ(state->connects, 0);
            EXPECT_EQ(state->currentReads, 0);
        }

        // Releases the handle a refused load may have kept, so the next row starts with nothing
        // loaded.
        halvo.Unload();
        EXPECT_FALSE(IsLibraryLoaded(halvo.LibraryPath()));
    }
}

TEST_F(ControlBindingTest, FileThatIsNoLibraryGives1305)
{
    QTemporaryDir folder;
    // The name has to be the one the Vesko binding looks for. Under another name the load would
    // fail for want of a file, and the contents would never be tried.
    QFile junk(folder.filePath(QStringLiteral("libVeskoControlAPI.so")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a library");
    junk.close();
    CControlLibraryBinding::SetLibraryFolder(folder.path());
    int error = 0;
    EXPECT_FALSE(vesko.Load(&error));
    EXPECT_EQ(error, MessageId::RequiredFileMissing);
    EXPECT_FALSE(vesko.IsModuleLoaded());
    // The folder is a static setting and would outlive this test, pointing later loads at a
    // temporary folder that is gone.
    CControlLibraryBinding::SetLibraryFolder(QString());
}

TEST_F(ControlBindingTest, EachModelAsksForItsOwnVersion)
{
    // A Vesko library that answers "V051" is not a Vesko library of this program.
    CFakeLibraryScope scope(QStringLiteral("vesko-v051"));
    int error = 0;
    EXPECT_FALSE(vesko.Load(&error));
    EXPECT_EQ(error, MessageId::RequiredFileMissing);
}

TEST_F(ControlBindingTest, PositionIsCurrentMinusOriginInMillimetres)
{
    CFakeLibraryScope scope(QStringLiteral("good"));
    for (CControlLibraryBinding* binding : {static_cast<CControlLibraryBinding*>(&halvo),
                                            static_cast<CControlLibraryBinding*>(&vesko)}) {
        int error = -7;
        ASSERT_TRUE(binding->Load(&error));
        EXPECT_EQ(error, 0);
        FakeControlState* state = LoadedFakeState(binding->LibraryPath());
        ASSERT_NE(state, nullptr);
        *state = FakeControlState{};
        // The records count in thousandths of a millimetre: (10000 - 1000) / 1000 = 9, (20000 -
        // 2000) / 1000 = 18 and (-5000 - 0) / 1000 = -5. The last three values of each record have
        // no part in the result.
        const int current[6] = {10000, 20000, -5000, 7, 8, 9};
        const int origin[6] = {1000, 2000, 0, 1, 2, 3};
        std::copy(std::begin(current), std::end(current), state->current);
        std::copy(std::begin(origin), std::end(origin), state->origin);

        double xyz[3];
        ASSERT_TRUE(Read(*binding, xyz, error));
        EXPECT_EQ(error, 0);
        EXPECT_DOUBLE_EQ(xyz[0], 9.0);
        EXPECT_DOUBLE_EQ(xyz[1], 18.0);
        EXPECT_DOUBLE_EQ(xyz[2], -5.0);
        // The model's own origin read (GetOrigin of Halvo, GetOriginPosition of Vesko) was used.
        EXPECT_EQ(state->originReads, 1);
        // One read opens one connection and closes it again.
        EXPECT_EQ(state->connects, 1);
        EXPECT_EQ(state->disconnects, 1);
        EXPECT_STREQ(state->lastPrinter, "Mill 1");
    }
}

TEST_F(ControlBindingTest, FailedReadsGive4038AndZero)
{
    CFakeLibraryScope scope(QStringLiteral("good"));
    ASSERT_TRUE(vesko.Load(nullptr));
    FakeControlState* state = LoadedFakeState(vesko.LibraryPath());
    ASSERT_NE(state, nullptr);
    const struct
    {
        const char* name;
        bool connect, current, origin;
        int disconnects, originReads;
    } cases[] = {
        // No connection: nothing read, nothing to close.
        {"connect fails", false, true, true, 0, 0},
        // A failed position read skips the origin; the connection is closed either way.
        {"position fails", true, false, true, 1, 0},
        {"origin fails", true, true, false, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        *state = FakeControlState{};
        state->connectResult = c.connect;
        state->currentResult = c.current;
        state->originResult = c.origin;
        // A position that must not leak out: in the last row it is read successfully, yet without
        // an origin the result has to be 0 and not 5.
        state->current[0] = 5000;
        double xyz[3];
        int error = 0;
        EXPECT_FALSE(Read(vesko, xyz, error));
        EXPECT_EQ(error, MessageId::NoDeviceResponse);
        EXPECT_EQ(xyz[0], 0.0);
        EXPECT_EQ(xyz[1], 0.0);
        EXPECT_EQ(xyz[2], 0.0);
        EXPECT_EQ(state->disconnects, c.disconnects);
        EXPECT_EQ(state->originReads, c.originReads);
    }
}

TEST_F(ControlBindingTest, DifferenceOfExtremePositionsIsNotWrapped)
{
    CFakeLibraryScope scope(QStringLiteral("good"));
    ASSERT_TRUE(halvo.Load(nullptr));
    FakeControlState* state = LoadedFakeState(halvo.LibraryPath());
    ASSERT_NE(state, nullptr);
    *state = FakeControlState{};
    // INT_MAX - INT_MIN is 4294967295, which does not fit an int, so the subtraction needs a wider
    // type. Divided by 1000 it gives 4294967.295, and the swapped pair on the second axis gives
    // the same with a minus sign.
    state->current[0] = INT_MAX;
    state->origin[0] = INT_MIN;
    state->current[1] = INT_MIN;
    state->origin[1] = INT_MAX;
    double xyz[3];
    int error = 0;
    ASSERT_TRUE(Read(halvo, xyz, error));
    EXPECT_DOUBLE_EQ(xyz[0], 4294967.295);
    EXPECT_DOUBLE_EQ(xyz[1], -4294967.295);
}

TEST_F(ControlBindingTest, PrinterNameThatDoesNotFitIsNeverCut)
{
    CFakeLibraryScope scope(QStringLiteral("good"));
    ASSERT_TRUE(halvo.Load(nullptr));
    FakeControlState* state = LoadedFakeState(halvo.LibraryPath());
    ASSERT_NE(state, nullptr);
    // 255 bytes of UTF-8 fit the library's 256-byte buffer with the NUL; 256 do not. Two-byte
    // characters show that bytes count, not characters.
    const QString fits = QString(127, QChar(0x00E9)) + QLatin1Char('x');
    const QString tooLong = QString(128, QChar(0x00E9));
    ASSERT_EQ(fits.toUtf8().size(), 255);
    ASSERT_EQ(tooLong.toUtf8().size(), 256);
    const struct
    {
        QString name;
        bool read;
    } cases[] = {{fits, true}, {tooLong, false}, {QStringLiteral("Mill") + QChar(0) + QStringLiteral("Other"), false}};
    // The third name is short enough but holds a NUL, where a C string would end: the library
    // would be asked for "Mill", another printer. It has to be refused before Connect, as the long
    // one is.
    for (const auto& c : cases) {
        *state = FakeControlState{};
        CPreferenceInfo::GetInstance()->SetSelectDevice(c.name);
        double xyz[3];
        int error = 0;
        EXPECT_EQ(Read(halvo, xyz, error), c.read) << c.name.size();
        EXPECT_EQ(state->connects, c.read ? 1 : 0);
        if (c.read)
            EXPECT_EQ(QString::fromUtf8(state->lastPrinter), c.name);
        else
            EXPECT_EQ(error, MessageId::NoDeviceResponse);
    }
}

} // namespace
