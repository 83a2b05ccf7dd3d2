#include "app/editors/PriferenceDlg.h"
#include "app/pages/PocketPage.h"
#include "app/shell/FenwaDlg.h"
#include "common/Constants.h"
#include "common/MessageIds.h"
#include "libraries/ProfileSection.h"
#include "tests/app/PageFixture.h"
#include "tests/support/UnitGuard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QTest>

namespace {

class PreferencesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureWidgetApplication();
        ASSERT_TRUE(dir.isValid());
        prefs->Reset();
        CProfileSection::SetStoreFile(dir.filePath(QStringLiteral("Dravik.ini")));
        prefs->m_LanguageList = {1033, 1041};
        prefs->LangID = 1033;
    }
    void TearDown() override
    {
        prefs->Reset();
        CProfileSection::SetStoreFile(QString());
    }

    // Runs the dialog; act runs on it once shown and ends it.
    int Run(const std::function<void(CPriferenceDlg&)>& act, bool* languageChanged = nullptr)
    {
        CPriferenceDlg dialog;
        const TWhenShown<CPriferenceDlg> acting(act);
        const int result = dialog.DoModal();
        if (languageChanged)
            *languageChanged = dialog.IsLanguageChanged();
        return result;
    }

    static QComboBox* Languages(CPriferenceDlg& dialog)
    {
        return dialog.GetDlgItemAs<QComboBox>(CPriferenceDlg::IDC_LANGUAGE);
    }
    static void PickLanguage(CPriferenceDlg& dialog, int index)
    {
        QComboBox* combo = Languages(dialog);
        combo->setFocus();
        while (combo->currentIndex() < index)
            QTest::keyClick(combo, Qt::Key_Down);
        while (combo->currentIndex() > index)
            QTest::keyClick(combo, Qt::Key_Up);
    }
    // Clicks a control where its button and text begin, which a radio button or check box answers to.
    static void Click(CPriferenceDlg& dialog, int id)
    {
        QWidget* control = dialog.GetDlgItem(id);
        QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(8, control->height() / 2));
    }

    QTemporaryDir dir;
    CRecordingMessageService messages;
    CPreferenceInfo* prefs = CPreferenceInfo::GetInstance();
};

TEST_F(PreferencesTest, ShowsTheSettingsAndTheInstalledLanguagesByTheirOwnNames)
{
    EXPECT_EQ(CPriferenceDlg::LanguageName(1033), QStringLiteral("American English"));
    EXPECT_EQ(CPriferenceDlg::LanguageName(1041), QStringLiteral("日本語"));
    EXPECT_EQ(CPriferenceDlg::LanguageName(12), QStringLiteral("12"));
    for (const int language : {1033, 1041}) {
        SCOPED_TRACE(language);
        CLanguageBundleGuard bundle(language);
        prefs->Unit = 1;
        prefs->SpeedUnit = 1;
        prefs->UseSavedSetting = 1;
        prefs->LangID = static_cast<std::uint16_t>(language);
        EXPECT_EQ(Run([&](CPriferenceDlg& dialog) {
                      EXPECT_FALSE(dialog.GetDlgItemAs<QRadioButton>(CPriferenceDlg::IDC_UNIT_MM)->isChecked());
                      EXPECT_TRUE(dialog.GetDlgItemAs<QRadioButton>(CPriferenceDlg::IDC_UNIT_INCH)->isChecked());
                      EXPECT_TRUE(dialog.GetDlgItemAs<QRadioButton>(CPriferenceDlg::IDC_SPEED_PER_SECOND)->isChecked());
                      EXPECT_TRUE(dialog.GetDlgItemAs<QCheckBox>(CPriferenceDlg::IDC_USE_SAVED)->isChecked());
                      QComboBox* combo = Languages(dialog);
                      ASSERT_EQ(combo->count(), 2);
                      EXPECT_EQ(combo->itemText(0), QStringLiteral("American English"));
                      EXPECT_EQ(combo->itemData(1).toInt(), 1041);
                      EXPECT_EQ(combo->currentIndex(), language == 1033 ? 0 : 1);
                      SaveScreenshot(dialog, language, QStringLiteral("preferences"));
                      Click(dialog, CFormDialog::IDCANCEL);
                  }),
                  CFormDialog::IDCANCEL);
        EXPECT_EQ(prefs->Unit, 1);
    }
}

TEST_F(PreferencesTest, OkTakesTheChoicesIntoMemoryAndTheSettingsFileOnlyAtExit)
{
    CLanguageBundleGuard bundle(1033);
    prefs->Save();
    QFile store(CProfileSection::StoreFile());
    ASSERT_TRUE(store.open(QIODevice::ReadOnly));
    const QByteArray stored = store.readAll();
    store.close();

    EXPECT_EQ(Run([](CPriferenceDlg& dialog) {
                  Click(dialog, CPriferenceDlg::IDC_UNIT_INCH);
                  Click(dialog, CPriferenceDlg::IDC_SPEED_PER_SECOND);
                  Click(dialog, CPriferenceDlg::IDC_USE_SAVED);
                  Click(dialog, CFormDialog::IDOK);
              }),
              CFormDialog::IDOK);
    EXPECT_EQ(prefs->Unit, 1);
    EXPECT_EQ(prefs->SpeedUnit, 1);
    EXPECT_EQ(prefs->UseSavedSetting, 1);
    ASSERT_TRUE(store.open(QIODevice::ReadOnly));
    EXPECT_EQ(store.readAll(), stored);
    store.close();

    // Cancel changes nothing; the exit writes what OK took.
    Run([](CPriferenceDlg& dialog) {
        Click(dialog, CPriferenceDlg::IDC_UNIT_MM);
        Click(dialog, CFormDialog::IDCANCEL);
    });
    EXPECT_EQ(prefs->Unit, 1);
    ASSERT_TRUE(prefs->Save());
    QSettings settings(CProfileSection::StoreFile(), QSettings::IniFormat);
    EXPECT_EQ(settings.value(QStringLiteral("Settings/Unit")).toInt(), 1);
    EXPECT_EQ(settings.value(QStringLiteral("Settings/SpeedUnit")).toInt(), 1);
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(PreferencesTest, OnlyAnotherLanguageThanTheSavedOneAsksForARestart)
{
    CLanguageBundleGuard bundle(1033);
    const struct
    {
        const char* name;
        QList<std::uint16_t> installed;
        std::uint16_t saved;
        std::vector<int> picks;
        bool changed;
        std::uint16_t langID;
    } cases[] = {
        {"one bundle", {1033}, 1033, {0}, false, 1033},
        {"changed and back", {1033, 1041}, 1033, {1, 0}, false, 1033},
        {"changed", {1033, 1041}, 1033, {1}, true, 1041},
        // A saved language the list cannot show: the first is shown, and OK takes it.
        {"saved one not listed", {1033, 1041}, 12345, {}, true, 1033},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prefs->m_LanguageList = c.installed;
        prefs->LangID = c.saved;
        bool changed = !c.changed;
        Run(
            [&](CPriferenceDlg& dialog) {
                EXPECT_EQ(Languages(dialog)->count(), c.installed.size());
                EXPECT_EQ(Languages(dialog)->currentIndex(), 0);
                for (const int pick : c.picks)
                    PickLanguage(dialog, pick);
                Click(dialog, CFormDialog::IDOK);
            },
            &changed);
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(prefs->LangID, c.langID);
    }
}

// The menu command: what the active page shows is taken in the old unit, every page shows the new
// one after OK, and a language change is told once, with the information icon.
class PreferencesCommandTest : public PageTest
{
};

TEST_F(PreferencesCommandTest, TheMenuCommandRefreshesThePagesAndTellsOfTheRestart)
{
    CLanguageBundleGuard bundle(1033);
    CUnitGuard unit(0);
    prefs->m_LanguageList = {1033, 1041};
    prefs->LangID = 1033;
    bool suspendedWhileOpen = false;
    const TWhenShown<CPriferenceDlg> choosing([&](CPriferenceDlg& dialog) {
        suspendedWhileOpen = dynamic_cast<CFenwaDlg*>(dialog.parentWidget())->IsPreviewSuspended();
        QComboBox* combo = dialog.GetDlgItemAs<QComboBox>(CPriferenceDlg::IDC_LANGUAGE);
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Down);
        QWidget* inch = dialog.GetDlgItem(CPriferenceDlg::IDC_UNIT_INCH);
        QTest::mouseClick(inch, Qt::LeftButton, {}, QPoint(8, inch->height() / 2));
        QTest::mouseClick(dialog.GetDlgItem(CFormDialog::IDOK), Qt::LeftButton);
    });
    bool suspendedAfter = true;
    WithMainWindow([&](CFenwaDlg& main) {
        auto* pocket = ShowPage<CPocketPage>(main, Pocket);
        // Typed, still in the field, when the command comes.
        Type(pocket, CPocketPage::IDC_DEPTH, QStringLiteral("25.4"));
        main.MenuCommand(CFenwaDlg::ID_PREFERENCE)->trigger();
        suspendedAfter = main.IsPreviewSuspended();
        EXPECT_EQ(Text(pocket, CPocketPage::IDC_DEPTH), QStringLiteral("1.0000"));
        EXPECT_DOUBLE_EQ(pocket->FieldValue(CPocketPage::IDC_DEPTH), 25.4);
    });
    EXPECT_TRUE(suspendedWhileOpen);
    EXPECT_FALSE(suspendedAfter);
    EXPECT_EQ(prefs->LangID, 1041);
    EXPECT_EQ(prefs->Unit, 1);
    ASSERT_EQ(messages.Ids(), std::vector<int>{MessageId::RestartForLanguage});
    EXPECT_EQ(messages.messages[0].type, MessageBoxType::IconInformation);
    EXPECT_EQ(messages.messages[0].text, CResourceModule::LoadString(MessageId::RestartForLanguage));
}

} // namespace
