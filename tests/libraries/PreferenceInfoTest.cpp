/*
 * Tests how the settings object picks a language, keeps its values in an INI file and checks the
 * saved printer against the queues there are. CPreferenceInfo is one object for the whole process,
 * so the fixture resets it around each test and points it at a temporary folder. Tests lay down
 * and read back entries through a QSettings of their own, so that matching mistakes in Load and
 * Save cannot cancel out. The test of two copies drives separate processes over their standard
 * input and output, and the printer tests add a private scheduler with known queues.
 */
#include "common/Constants.h"
#include "libraries/PreferenceInfo.h"
#include "libraries/ProfileSection.h"
#include "tests/support/PrivateScheduler.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

namespace {

// The settings object on a temporary settings file and bundle folder, reset before and after.
class PreferenceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("bin")));
        // Values left by an earlier test could pass for loaded ones, so Reset comes before this
        // test's folder, locale and store file are set.
        prefs->Reset();
        prefs->SetLibraryFolder(dir.filePath(QStringLiteral("bin")));
        prefs->SetUserLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        CProfileSection::SetStoreFile(Store());
    }
    void TearDown() override
    {
        prefs->Reset();
        // The store path is static and outlives the fixture; it must not go on naming a file in
        // dir, which is deleted with the fixture.
        CProfileSection::SetStoreFile(QString());
    }

    QString Store() const { return dir.filePath(QStringLiteral("Dravik.ini")); }
    void AddBundles(const QStringList& names)
    {
        // These tests open no bundle, so empty files with the right names will do.
        for (const QString& name : names) {
            QFile f(dir.filePath(QStringLiteral("bin/") + name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
    }
    // What the settings file holds under [Settings], read independently of the code under test.
    QVariant Stored(const QString& key) const
    {
        QSettings s(Store(), QSettings::IniFormat);
        return s.value(SECTION_SETTINGS + QLatin1Char('/') + key);
    }
    void Store(const QString& key, const QVariant& value) const
    {
        // The QSettings destructor writes the value to disk, so it is in the file when this
        // returns.
        QSettings s(Store(), QSettings::IniFormat);
        s.setValue(SECTION_SETTINGS + QLatin1Char('/') + key, value);
    }

    QTemporaryDir dir;
    CPreferenceInfo* prefs = CPreferenceInfo::GetInstance();
};

// Japanese asks for 1041 and gets it only when 1041.dll is there. Otherwise the result is 1033,
// even from an empty folder or, for Swahili, from one that holds only 1041.dll, so the fallback
// does not depend on 1033.dll being present.
TEST_F(PreferenceTest, FirstStartTakesTheUsersLanguageWhenItsBundleIsThere)
{
    const struct
    {
        QLocale locale;
        QStringList bundles;
        int langId;
    } cases[] = {
        {QLocale(QLocale::Japanese, QLocale::Japan), {"1033.dll", "1041.dll"}, 1041},
        {QLocale(QLocale::Japanese, QLocale::Japan), {"1033.dll"}, 1033},
        {QLocale(QLocale::Japanese, QLocale::Japan), {}, 1033},
        {QLocale(QLocale::German, QLocale::Germany), {"1031.dll", "1041.dll"}, 1031},
        {QLocale(QLocale::Swahili, QLocale::Kenya), {"1041.dll"}, 1033},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString() + " " + c.bundles.join(',').toStdString());
        // Each case has a bundle folder of its own, so no bundle of the case before counts. The
        // store file is never created, which makes each Load a first start with the other values
        // at their defaults.
        QTemporaryDir bin;
        for (const QString& name : c.bundles) {
            QFile f(bin.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        prefs->Reset();
        prefs->SetLibraryFolder(bin.path());
        prefs->SetUserLocale(c.locale);
        ASSERT_TRUE(prefs->Load());
        EXPECT_EQ(prefs->LangID, c.langId);
        EXPECT_EQ(prefs->Unit, 0);
        EXPECT_EQ(prefs->SpeedUnit, 0);
        EXPECT_EQ(prefs->UseSavedSetting, 0);
        EXPECT_EQ(prefs->StockerNo, 0);
        EXPECT_TRUE(prefs->GetSelectDevice().isEmpty());
        EXPECT_TRUE(prefs->GetSelectTool().isEmpty());
    }
    EXPECT_FALSE(QFile::exists(Store())); // reading creates nothing
}

TEST_F(PreferenceTest, BundleNamesNeedALeadingNumberAndAtMostFourCharacters)
{
    // Taken are 1033, 12 from 12ab (the digits before the first letter) and 7. Refused are abc (no
    // digit), 10330 (five characters), the upper-case .DLL, the .bak ending and the folder made
    // below with a fitting name. The result is expected in the text order of the names, so 12
    // comes before 7.
    AddBundles({"1033.dll", "12ab.dll", "abc.dll", "10330.dll", "1041.DLL", "7.dll", "1041.dll.bak"});
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("bin/1042.dll")));
    ASSERT_TRUE(prefs->ScanLanguageLibraries());
    EXPECT_EQ(prefs->m_LanguageList, (QList<std::uint16_t>{1033, 12, 7}));
}

TEST_F(PreferenceTest, SettingsRoundTripThroughTheStore)
{
    AddBundles({"1033.dll", "1041.dll"});
    ASSERT_TRUE(prefs->Load());
    prefs->Unit = 1;
    prefs->SpeedUnit = 1;
    prefs->UseSavedSetting = 1;
    prefs->LangID = 1041;
    prefs->StockerNo = 4;
    prefs->SetSelectDevice(QStringLiteral("Halvo1"));
    // The comma matters: QSettings reads an INI value with a bare comma as a list of strings,
    // whose toString is empty.
    prefs->SetSelectMaterial(QStringLiteral("Wax, blue"));
    prefs->SetSelectTool(QStringLiteral("Flat 3mm"));
    ASSERT_TRUE(prefs->Save());
    EXPECT_EQ(Stored(KEY_UNIT).toInt(), 1);
    EXPECT_EQ(Stored(KEY_LANG_ID).toInt(), 1041);
    EXPECT_EQ(Stored(KEY_SELECT_MATERIAL).toString(), QStringLiteral("Wax, blue"));

    // Without this Reset the checks below would pass on the values still in memory, even if Load
    // read nothing.
    prefs->Reset();
    prefs->SetLibraryFolder(dir.filePath(QStringLiteral("bin")));
    ASSERT_TRUE(prefs->Load());
    EXPECT_EQ(prefs->Unit, 1);
    EXPECT_EQ(prefs->SpeedUnit, 1);
    EXPECT_EQ(prefs->UseSavedSetting, 1);
    EXPECT_EQ(prefs->LangID, 1041);
    EXPECT_EQ(prefs->StockerNo, 4);
    EXPECT_EQ(prefs->GetSelectDevice(), QStringLiteral("Halvo1"));
    EXPECT_EQ(prefs->GetSelectMaterial(), QStringLiteral("Wax, blue"));
    EXPECT_EQ(prefs->GetSelectTool(), QStringLiteral("Flat 3mm"));
}

// An empty name at Save means that there is nothing to write, not that the entry is to be cleared:
// the tool and device keep their stored names, while the material, which is not empty, gets a new
// entry.
TEST_F(PreferenceTest, EmptyNamesLeaveTheStoredOnes)
{
    AddBundles({"1033.dll"});
    Store(KEY_SELECT_TOOL, QStringLiteral("Ball 1mm"));
    Store(KEY_SELECT_DEVICE, QStringLiteral("Halvo1"));
    prefs->SetSelectTool(QString());
    prefs->SetSelectDevice(QString());
    prefs->SetSelectMaterial(QStringLiteral("Wood"));
    ASSERT_TRUE(prefs->Save());
    EXPECT_EQ(Stored(KEY_SELECT_TOOL).toString(), QStringLiteral("Ball 1mm"));
    EXPECT_EQ(Stored(KEY_SELECT_DEVICE).toString(), QStringLiteral("Halvo1"));
    EXPECT_EQ(Stored(KEY_SELECT_MATERIAL).toString(), QStringLiteral("Wood"));
}

// With only 1033.dll there, the saved 1041 still wins at Load, and the unreadable unit becomes 0.
// Save then removes the language entry instead of writing 1041 back, so the second Load chooses
// afresh, as on a first start, and arrives at 1033.
TEST_F(PreferenceTest, SavedLanguageWithoutItsBundleIsUsedOnceThenDropped)
{
    AddBundles({"1033.dll"});
    prefs->SetUserLocale(QLocale(QLocale::Japanese, QLocale::Japan));
    Store(KEY_LANG_ID, 1041);
    Store(KEY_UNIT, QStringLiteral("not a number"));
    ASSERT_TRUE(prefs->Load());
    EXPECT_EQ(prefs->LangID, 1041); // the start-up then ends for want of the bundle
    EXPECT_EQ(prefs->Unit, 0);
    ASSERT_TRUE(prefs->Save());
    EXPECT_FALSE(Stored(KEY_LANG_ID).isValid());

    prefs->Reset();
    prefs->SetLibraryFolder(dir.filePath(QStringLiteral("bin")));
    ASSERT_TRUE(prefs->Load());
    EXPECT_EQ(prefs->LangID, 1033);
}

// A copy of the program in a process of its own (settings_copy) on a settings file: it loads the
// settings as it starts, changes them in memory as told and writes them as it ends.
class CSettingsCopy
{
public:
    CSettingsCopy(const QString& store, const QString& bundles)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(SETTINGS_COPY_PATH), {store, bundles});
    }
    ~CSettingsCopy()
    {
        // A copy still waiting for input is killed and reaped here, so a test that returns early
        // on a failed ASSERT leaves no process behind.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // Whether the copy said line before it ended; the time limit is only there so a lost copy
    // cannot hang the test.
    bool Says(const QByteArray& line)
    {
        // Lines other than the awaited one are read and dropped, so callers must ask for lines in
        // the order the copy prints them. canReadLine holds back a line that has come only in
        // part. waitForReadyRead gives false at the time limit and also once the copy has ended,
        // so a copy that dies early does not use up the limit.
        while (true) {
            while (m_process.canReadLine()) {
                if (m_process.readLine().trimmed() == line)
                    return true;
            }
            if (!m_process.waitForReadyRead(120000))
                return false;
        }
    }
    void Change(const QString& key, const QVariant& value)
    {
        // Each change goes out as one line, the key and the value joined by an equals sign, so the
        // value must not hold a newline.
        m_process.write((key + QLatin1Char('=') + value.toString() + QLatin1Char('\n')).toUtf8());
    }
    void End() { m_process.write("exit\n"); }
    // Whether the copy ended having written its settings.
    bool Ended()
    {
        // A copy that says "saved" and then crashes or returns another code does not count as
        // ended.
        return Says("saved") && m_process.waitForFinished(120000) && m_process.exitStatus() == QProcess::NormalExit &&
               m_process.exitCode() == 0;
    }

private:
    QProcess m_process;
};

// Two copies of the program at once on one settings file, each in its own process: one changes the
// language and the unit, the other the tool, and the end of each writes only what that copy
// changed. Neither undoes the other's choice, whether they end one after the other or together.
TEST_F(PreferenceTest, TwoCopiesEndingKeepEachOthersChanges)
{
    AddBundles({"1033.dll", "1041.dll"});
    const QString bundles = dir.filePath(QStringLiteral("bin"));
    for (const bool together : {false, true}) {
        // Ending together, the two writes meet at a different moment each time.
        for (int round = 0; round < (together ? 10 : 1); ++round) {
            SCOPED_TRACE(testing::Message() << (together ? "together, round " : "in turn, round ") << round);
            // Each round starts from the same four entries; what the round before stored would let
            // the checks pass without any write.
            ASSERT_TRUE(!QFile::exists(Store()) || QFile::remove(Store()));
            Store(KEY_LANG_ID, 1033);
            Store(KEY_UNIT, 0);
            Store(KEY_SELECT_DEVICE, QStringLiteral("Halvo1"));
            Store(KEY_SELECT_TOOL, QStringLiteral("Flat 3mm"));

            CSettingsCopy first(Store(), bundles);
            CSettingsCopy second(Store(), bundles);
            // Both must have loaded before either ends. A copy that loaded later would already
            // hold the other's changes, and writing back all its values would then go unnoticed.
            ASSERT_TRUE(first.Says("loaded"));
            ASSERT_TRUE(second.Says("loaded"));
            first.Change(KEY_LANG_ID, 1041);
            first.Change(KEY_UNIT, 1);
            second.Change(KEY_SELECT_TOOL, QStringLiteral("Ball 1mm"));
            first.End();
            if (together) {
                second.End();
                EXPECT_TRUE(first.Ended());
            } else {
                // The second copy still holds the 1033 it loaded, so finding 1041 both here and
                // after its end shows that it left the language alone.
                ASSERT_TRUE(first.Ended());
                EXPECT_EQ(Stored(KEY_LANG_ID).toInt(), 1041);
                second.End();
            }
            EXPECT_TRUE(second.Ended());
            EXPECT_EQ(Stored(KEY_LANG_ID).toInt(), 1041);
            EXPECT_EQ(Stored(KEY_UNIT).toInt(), 1);
            EXPECT_EQ(Stored(KEY_SELECT_TOOL).toString(), QStringLiteral("Ball 1mm"));
            // What neither changed stays as it was.
            EXPECT_EQ(Stored(KEY_SELECT_DEVICE).toString(), QStringLiteral("Halvo1"));
            // This entry was never there and neither copy changed it, so its default must not be
            // written either.
            EXPECT_FALSE(Stored(KEY_STOCKER_NO).isValid());
        }
    }
}

// 65536 + 1041 is 66577, or 0x10411; its low 16 bits are 0x0411, which is 1041 again. No bundle is
// needed, as a saved language is taken without one.
TEST_F(PreferenceTest, LanguageIdKeepsItsLow16Bits)
{
    Store(KEY_LANG_ID, 65536 + 1041);
    ASSERT_TRUE(prefs->Load());
    EXPECT_EQ(prefs->LangID, 1041);
}

// Adds three queues: Halvo1 and Vesko1 have PPDs shipped for supported machines, and Office has a
// driver outside the supported names, so a test can tell whether the queue's name or its driver
// decided.
class SelectDeviceTest : public PreferenceTest
{
protected:
    void SetUp() override
    {
        PreferenceTest::SetUp();
        ASSERT_TRUE(scheduler.Start()) << scheduler.Error().toStdString();
        for (const auto& [name, model] : {std::pair{"Halvo1", "halvo"}, {"Vesko1", "vesko"}})
            ASSERT_TRUE(scheduler.AddQueue(QString::fromLatin1(name),
                                           CPrivateScheduler::ShippedPpd(QString::fromLatin1(model))))
                << scheduler.Error().toStdString();
        ASSERT_TRUE(scheduler.AddQueue(QStringLiteral("Office"), scheduler.PpdWithDriverName(QStringLiteral("Paper Printer"))))
            << scheduler.Error().toStdString();
    }

    CPrivateScheduler scheduler;
    // The start-up's order of preference.
    const QStringList supported{DEVICE_NAME_TOBRIN, DEVICE_NAME_DRUMO, DEVICE_NAME_VESKO, DEVICE_NAME_HALVO};
};

// Office has no supported driver, so finding the saved name among the queues is enough. Nothing
// was chosen anew, and so no store file is made.
TEST_F(SelectDeviceTest, SavedPrinterThatExistsIsKeptWhateverItsDriver)
{
    prefs->SetSelectDevice(QStringLiteral("Office"));
    bool any = false;
    EXPECT_TRUE(prefs->VerifySelectDevice(KEY_SELECT_DEVICE, supported, 4, &any));
    EXPECT_FALSE(any);
    EXPECT_EQ(prefs->GetSelectDevice(), QStringLiteral("Office"));
    EXPECT_FALSE(QFile::exists(Store()));
}

// The answer is false both times, and any tells the cases apart: the full list finds a supported
// queue, the Tobrin name alone finds none. any starts at the opposite value each time, which shows
// that the call set it. The name that is gone stays selected.
TEST_F(SelectDeviceTest, SavedPrinterThatIsGoneTellsWhetherAnotherMachineIsThere)
{
    prefs->SetSelectDevice(QStringLiteral("Gone"));
    bool any = false;
    EXPECT_FALSE(prefs->VerifySelectDevice(KEY_SELECT_DEVICE, supported, 4, &any));
    EXPECT_TRUE(any);
    any = true;
    EXPECT_FALSE(prefs->VerifySelectDevice(KEY_SELECT_DEVICE, {DEVICE_NAME_TOBRIN}, 1, &any));
    EXPECT_FALSE(any);
    EXPECT_EQ(prefs->GetSelectDevice(), QStringLiteral("Gone"));
}

// No queue has either of the first two supported drivers, so the third name decides, and the
// printer is in the store without a call to Save.
TEST_F(SelectDeviceTest, NoSavedPrinterTakesTheFirstSupportedAndStoresItAtOnce)
{
    bool any = true;
    EXPECT_TRUE(prefs->VerifySelectDevice(KEY_SELECT_DEVICE, supported, 4, &any));
    EXPECT_EQ(prefs->GetSelectDevice(), QStringLiteral("Vesko1")); // Vesko is tried before Halvo
    EXPECT_EQ(Stored(KEY_SELECT_DEVICE).toString(), QStringLiteral("Vesko1"));

    // The name is emptied again, as Vesko1 would otherwise count as a saved printer that exists
    // and no search would be made.
    prefs->SetSelectDevice(QString());
    any = true;
    // A count of 2 stops after the Tobrin and Drumo names, so neither Vesko1 nor Halvo1 is found
    // and nothing is stored under the key.
    EXPECT_FALSE(prefs->VerifySelectDevice(QStringLiteral("Other"), supported, 2, &any));
    EXPECT_TRUE(any); // left as it was
    EXPECT_FALSE(Stored(QStringLiteral("Other")).isValid());
}

} // namespace
