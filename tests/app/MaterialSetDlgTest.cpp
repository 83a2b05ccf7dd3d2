#include "app/editors/BmpListCtrl.h"
#include "app/editors/MaterialSetDlg.h"
#include "common/MessageIds.h"
#include "tests/app/EditorFixture.h"

#include <QComboBox>
#include <QLineEdit>

#include <functional>

namespace {

const QString kFoam = QStringLiteral("Foam");
const QString kTool = QStringLiteral("Flat 3.0mm");

class MaterialSetDlgTest : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // A user material "Oak" (a copy of Foam) in "User", with cutting conditions saved for it.
        CMaterialMap map = libraries()->GetCurrentMaterialLib()->GetMaterialMap();
        tagMATERIALPARAM oak = map.at(kFoam);
        oak.MaterialName = QStringLiteral("Oak");
        oak.MaterialID = USER_MATERIAL_ID;
        oak.StringID = 0;
        map.emplace(oak.MaterialName, oak);
        libraries()->UpdateUserMaterials(map);
        ASSERT_TRUE(libraries()->SaveMaterialLibs());
        ASSERT_TRUE(libraries()->SaveMillParam(kTool, QStringLiteral("Oak"), Conditions(5000)));
        ASSERT_TRUE(libraries()->SaveMillParam(kTool, kFoam, Conditions(6000)));
        Reload();
        before = UserFiles();
        messages.messages.clear();
    }

    // Runs the dialog; act runs on it once shown and ends it.
    int Run(const std::function<void(CMaterialSetDlg&)>& act)
    {
        CMaterialSetDlg dialog;
        const TWhenShown<CMaterialSetDlg> acting([&](CMaterialSetDlg& shown) {
            list = shown.GetDlgItemAs<CBmpListCtrl>(CMaterialSetDlg::IDC_MATERIAL_LIST);
            Activate(shown);
            act(shown);
        });
        const int result = dialog.DoModal();
        work = dialog.WorkLib().GetMaterialMap();
        renames = dialog.Renames();
        return result;
    }

    void Select(const QString& name)
    {
        const auto rows = list->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(rows.size(), 1) << name.toStdString();
        list->scrollToItem(rows[0]);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(rows[0]).center());
    }

    static QStringList Rows(CBmpListCtrl* list)
    {
        QStringList rows;
        for (int i = 0; i < list->count(); ++i)
            rows << list->GetItemText(i);
        return rows;
    }

    static void PickRow(CMaterialSetDlg& dialog, int comboId, int row)
    {
        auto* combo = dialog.GetDlgItemAs<QComboBox>(comboId);
        combo->setFocus();
        // A class the library has no parameters for is not taken; the presses are bounded.
        for (int presses = 0; presses < 8 && combo->currentIndex() != row; ++presses)
            QTest::keyClick(combo, combo->currentIndex() < row ? Qt::Key_Down : Qt::Key_Up);
    }

    Files before;
    CBmpListCtrl* list = nullptr;
    CMaterialMap work;
    CUserModParamArray renames;
};

TEST_F(MaterialSetDlgTest, ShippedFirstReadOnlyAndUserMaterialsEditable)
{
    for (const int language : {1033, 1041}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(CResourceModule::Load(BuildBinDir() + QStringLiteral("/%1.dll").arg(language)));
        Reload();
        Run([&](CMaterialSetDlg& dialog) {
            const QStringList rows = Rows(list);
            ASSERT_EQ(rows.size(), 22);
            EXPECT_EQ(rows.last(), QStringLiteral("Oak"));
            // The first material in name order is shown first, read-only.
            EXPECT_EQ(list->GetCurSel(), 0);
            EXPECT_EQ(dialog.GetDlgItemText(CMaterialSetDlg::IDC_NAME), rows[0]);
            EXPECT_TRUE(dialog.GetDlgItemAs<QLineEdit>(CMaterialSetDlg::IDC_NAME)->isReadOnly());
            for (const int id : {CMaterialSetDlg::IDC_DELETE, CMaterialSetDlg::IDC_HARDNESS, CMaterialSetDlg::IDC_MELTABILITY})
                EXPECT_FALSE(dialog.GetDlgItem(id)->isEnabled()) << id;
            EXPECT_EQ(dialog.GetDlgItemAs<QComboBox>(CMaterialSetDlg::IDC_HARDNESS)->itemText(0),
                      CResourceModule::LoadString(1317));
            SaveScreenshot(dialog, language, QStringLiteral("materials"));

            Select(QStringLiteral("Oak"));
            EXPECT_FALSE(dialog.GetDlgItemAs<QLineEdit>(CMaterialSetDlg::IDC_NAME)->isReadOnly());
            EXPECT_TRUE(dialog.GetDlgItem(CMaterialSetDlg::IDC_DELETE)->isEnabled());
            const tagMATERIALPARAM& oak = dialog.WorkLib().m_Spec.MaterialMap.at(QStringLiteral("Oak"));
            EXPECT_EQ(dialog.GetDlgItemAs<QComboBox>(CMaterialSetDlg::IDC_HARDNESS)->currentIndex() + 1, oak.HardKey);
            EXPECT_EQ(dialog.GetDlgItemAs<QComboBox>(CMaterialSetDlg::IDC_MELTABILITY)->currentIndex() + 1, oak.MeltKey);
            SaveScreenshot(dialog, language, QStringLiteral("materials-user"));
            Click(dialog.GetDlgItem(CFormDialog::IDCANCEL));
        });
    }
    EXPECT_TRUE(messages.messages.empty());
}

// The dialog opens on the materials as another running copy of the program saved them, and a
// rename keeps the class that copy gave the material.
TEST_F(MaterialSetDlgTest, ItShowsWhatAnotherCopySavedAndARenameKeepsIt)
{
    CLibraryManager other;
    other.SelectMachineByDriver(DEVICE_NAME_TOBRIN);
    ASSERT_TRUE(other.LoadLibraries(data));
    CMaterialMap map = other.GetCurrentMaterialLib()->GetMaterialMap();
    tagMATERIALPARAM walnut = map.at(QStringLiteral("Oak"));
    walnut.MaterialName = QStringLiteral("Walnut");
    map.emplace(walnut.MaterialName, walnut);
    // Oak another hardness, with the values of that class.
    const tagMATERIALPARAM oak = map.at(QStringLiteral("Oak"));
    const int hardKey = oak.HardKey % 4 + 1;
    tagMATERIALPARAM harder = other.GetCurrentMaterialLib()->GetMillingParamMap().at(
        QString::number(oak.MeltKey) + QString::number(hardKey));
    harder.MaterialName = oak.MaterialName;
    harder.MaterialID = USER_MATERIAL_ID;
    map.at(QStringLiteral("Oak")) = harder;
    ASSERT_TRUE(other.SaveMaterialEdits(map, {}));

    EXPECT_EQ(Run([&](CMaterialSetDlg& dialog) {
                  EXPECT_TRUE(Rows(list).contains(QStringLiteral("Walnut")));
                  Select(QStringLiteral("Oak"));
                  EXPECT_EQ(dialog.GetDlgItemAs<QComboBox>(CMaterialSetDlg::IDC_HARDNESS)->currentIndex(), hardKey - 1);
                  TypeAndLeave(dialog.GetDlgItem(CMaterialSetDlg::IDC_NAME), QStringLiteral("Beech"));
                  Click(dialog.GetDlgItem(CFormDialog::IDOK));
              }),
              CFormDialog::IDOK);
    EXPECT_TRUE(messages.messages.empty());
    Reload();
    const CMaterialMap saved = libraries()->GetCurrentMaterialLib()->GetMaterialMap();
    EXPECT_EQ(saved.count(QStringLiteral("Oak")), 0u);
    EXPECT_EQ(saved.count(QStringLiteral("Walnut")), 1u);
    ASSERT_EQ(saved.count(QStringLiteral("Beech")), 1u);
    tagMATERIALPARAM beech = harder;
    beech.MaterialName = QStringLiteral("Beech");
    EXPECT_EQ(saved.at(QStringLiteral("Beech")), beech);
    EXPECT_TRUE(ConditionKeys().contains(kTool + QStringLiteral(",Beech")));
}

TEST_F(MaterialSetDlgTest, CancelLeavesEverythingAsItWas)
{
    const CMaterialMap loaded = libraries()->GetCurrentMaterialLib()->GetMaterialMap();
    EXPECT_EQ(Run([&](CMaterialSetDlg& dialog) {
                  Click(dialog.GetDlgItem(CMaterialSetDlg::IDC_COPY));
                  Select(QStringLiteral("Oak"));
                  TypeAndLeave(dialog.GetDlgItem(CMaterialSetDlg::IDC_NAME), QStringLiteral("Elm"));
                  PickRow(dialog, CMaterialSetDlg::IDC_HARDNESS, 1);
                  Click(dialog.GetDlgItem(CFormDialog::IDCANCEL));
              }),
              CFormDialog::IDCANCEL);
    EXPECT_TRUE(work.contains(QStringLiteral("Elm")));
    EXPECT_EQ(UserFiles(), before);
    EXPECT_EQ(libraries()->GetCurrentMaterialLib()->GetMaterialMap(), loaded);
    EXPECT_TRUE(ConditionKeys().contains(kTool + QStringLiteral(",Oak")));
}

TEST_F(MaterialSetDlgTest, CopiesTakeThePrefixUntilTheirNameIsFreeAndOkWritesOnlyTheLibrary)
{
    EXPECT_EQ(Run([&](CMaterialSetDlg& dialog) {
                  Select(kFoam);
                  Click(dialog.GetDlgItem(CMaterialSetDlg::IDC_COPY));
                  // The copy is appended, selected and editable.
                  EXPECT_EQ(list->GetItemText(list->GetCurSel()), QStringLiteral("Copy of Foam"));
                  EXPECT_EQ(list->GetCurSel(), list->count() - 1);
                  EXPECT_FALSE(dialog.GetDlgItemAs<QLineEdit>(CMaterialSetDlg::IDC_NAME)->isReadOnly());
                  Select(kFoam);
                  Click(dialog.GetDlgItem(CMaterialSetDlg::IDC_COPY));
                  EXPECT_EQ(dialog.GetDlgItemText(CMaterialSetDlg::IDC_NAME), QStringLiteral("Copy of Copy of Foam"));
                  Click(dialog.GetDlgItem(CFormDialog::IDOK));
              }),
              CFormDialog::IDOK);
    const tagMATERIALPARAM& copy = work.at(QStringLiteral("Copy of Copy of Foam"));
    EXPECT_EQ(copy.MaterialID, USER_MATERIAL_ID);
    EXPECT_EQ(copy.StringID, 0);
    EXPECT_EQ(copy.RimSpeed, work.at(kFoam).RimSpeed);
    EXPECT_EQ(ChangedFiles(before, UserFiles()), QStringList{"mtl_tobrin.xml"});
    // Written and read back, as the next start sees it.
    Reload();
    const CMaterialMap saved = libraries()->GetCurrentMaterialLib()->GetMaterialMap();
    EXPECT_TRUE(saved.contains(QStringLiteral("Copy of Foam")));
    EXPECT_TRUE(saved.contains(QStringLiteral("Copy of Copy of Foam")));

    // OK without a change writes nothing.
    before = UserFiles();
    Run([&](CMaterialSetDlg& dialog) { Click(dialog.GetDlgItem(CFormDialog::IDOK)); });
    EXPECT_EQ(UserFiles(), before);
    EXPECT_TRUE(messages.messages.empty());
}

// A refused name is not said while the user is in another window: the name as typed waits, and the
// first act back says it once and puts the old name back; then nothing more is said.
TEST_F(MaterialSetDlgTest, ARefusedNameIsSaidOnceAndNeverWhileTheUserIsAway)
{
    CClosingMessageBoxes boxes;
    Run([&](CMaterialSetDlg& dialog) {
        auto* edit = dialog.GetDlgItemAs<QLineEdit>(CMaterialSetDlg::IDC_NAME);
        QWidget* hardness = dialog.GetDlgItem(CMaterialSetDlg::IDC_HARDNESS);
        Select(QStringLiteral("Oak"));
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, QStringLiteral("a/b"));
        VisitAnotherWindow(&dialog);
        VisitAnotherWindow(&dialog);
        EXPECT_TRUE(boxes.messages.empty());
        EXPECT_EQ(edit->text(), QStringLiteral("a/b"));
        // The wheel over the hardness is the first act back: it says the name and does nothing else.
        const int hardnessRow = dialog.GetDlgItemAs<QComboBox>(CMaterialSetDlg::IDC_HARDNESS)->currentIndex();
        Wheel(hardness, false);
        EXPECT_EQ(boxes.Ids(), std::vector<int>{MessageId::NameHasRefusedCharacter});
        EXPECT_EQ(dialog.GetDlgItemAs<QComboBox>(CMaterialSetDlg::IDC_HARDNESS)->currentIndex(), hardnessRow);
        EXPECT_EQ(edit->text(), QStringLiteral("Oak"));
        EXPECT_TRUE(edit->hasFocus());
        VisitAnotherWindow(&dialog);
        Wheel(hardness, false);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        Click(dialog.GetDlgItem(CMaterialSetDlg::IDC_COPY));
        EXPECT_EQ(boxes.messages.size(), 1u);
        Click(dialog.GetDlgItem(CFormDialog::IDCANCEL));
    });
    EXPECT_TRUE(work.contains(QStringLiteral("Oak")));
    EXPECT_TRUE(renames.isEmpty());
}

TEST_F(MaterialSetDlgTest, RefusedNamesKeepTheOldName)
{
    const QString tooLong(250, QLatin1Char('x'));
    const struct
    {
        QString name;
        int message;
    } cases[] = {
        {QStringLiteral("Oak, dry"), MessageId::NameHasRefusedCharacter},
        {QString(), MessageId::NameEmpty},
        {QStringLiteral("a/b"), MessageId::NameHasRefusedCharacter},
        {QStringLiteral("Oak") + QChar(0xFFFF), MessageId::NameHasUnstorableCharacter},
        {QStringLiteral("Oak\tdry"), MessageId::NameHasUnstorableCharacter},
        {QStringLiteral("Oak..dry"), MessageId::NameHasDoublePeriod},
        {QStringLiteral("Oak "), MessageId::NameHasSurroundingSpace},
        {tooLong, MessageId::NameTooLong},
        {kFoam, MessageId::MaterialNameRegistered},
    };
    Run([&](CMaterialSetDlg& dialog) {
        auto* edit = dialog.GetDlgItemAs<QLineEdit>(CMaterialSetDlg::IDC_NAME);
        Select(QStringLiteral("Oak"));
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name.left(20).toStdString());
            messages.messages.clear();
            PasteAndLeave(edit, c.name);
            EXPECT_EQ(messages.Ids(), std::vector<int>{c.message});
            EXPECT_EQ(edit->text(), QStringLiteral("Oak"));
            EXPECT_TRUE(edit->hasFocus());
        }
        Click(dialog.GetDlgItem(CFormDialog::IDCANCEL));
    });
    EXPECT_TRUE(work.contains(QStringLiteral("Oak")));
    EXPECT_TRUE(renames.isEmpty());

    // A copy whose name would be too long for its file is not made.
    messages.messages.clear();
    Run([&](CMaterialSetDlg& dialog) {
        Select(QStringLiteral("Oak"));
        TypeAndLeave(dialog.GetDlgItem(CMaterialSetDlg::IDC_NAME), QString(240, QLatin1Char('y')));
        const int rows = list->count();
        Click(dialog.GetDlgItem(CMaterialSetDlg::IDC_COPY));
        EXPECT_EQ(list->count(), rows);
        Click(dialog.GetDlgItem(CFormDialog::IDCANCEL));
    });
    EXPECT_EQ(messages.Ids(), std::vector<int>{MessageId::NameTooLong});
}

// A shipped material is named in the interface language. Its name in any language is taken, or
// the user material would take its place at the next start in that language.
TEST_F(MaterialSetDlgTest, TheNameOfAShippedMaterialInAnyLanguageIsTaken)
{
    const QString foamJa = QString::fromUtf8("\xE7\x99\xBA\xE6\xB3\xA1\xE6\x9D\x90"); // string 2000
    const QString maple = QStringLiteral("Maple");
    const auto refuse = [&](int language, const QString& name) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(CResourceModule::Load(BuildBinDir() + QStringLiteral("/%1.dll").arg(language)));
        Reload();
        messages.messages.clear();
        Run([&](CMaterialSetDlg& dialog) {
            Select(QStringLiteral("Oak"));
            PasteAndLeave(dialog.GetDlgItem(CMaterialSetDlg::IDC_NAME), name);
            EXPECT_EQ(messages.Ids(), std::vector<int>{MessageId::MaterialNameRegistered});
            EXPECT_EQ(dialog.GetDlgItemText(CMaterialSetDlg::IDC_NAME), QStringLiteral("Oak"));
            Click(dialog.GetDlgItem(CFormDialog::IDOK));
        });
        EXPECT_TRUE(renames.isEmpty());
    };
    refuse(1041, kFoam);
    refuse(1033, foamJa);

    // In Japanese a free name is taken; every shipped material is there at the next English start.
    ASSERT_TRUE(CResourceModule::Load(BuildBinDir() + QStringLiteral("/1041.dll")));
    Reload();
    EXPECT_EQ(Run([&](CMaterialSetDlg& dialog) {
                  Select(QStringLiteral("Oak"));
                  PasteAndLeave(dialog.GetDlgItem(CMaterialSetDlg::IDC_NAME), maple);
                  Click(dialog.GetDlgItem(CFormDialog::IDOK));
              }),
              CFormDialog::IDOK);
    ASSERT_TRUE(CResourceModule::Load(BuildBinDir() + QStringLiteral("/1033.dll")));
    Reload();
    const CMaterialMap map = libraries()->GetCurrentMaterialLib()->GetMaterialMap();
    EXPECT_EQ(map.size(), 22u);
    ASSERT_TRUE(map.contains(kFoam));
    EXPECT_NE(map.at(kFoam).MaterialID, USER_MATERIAL_ID);
    EXPECT_EQ(map.at(maple).MaterialID, USER_MATERIAL_ID);
    EXPECT_EQ(messages.Ids(), std::vector<int>{MessageId::MaterialNameRegistered});
}

TEST_F(MaterialSetDlgTest, RenamesMoveTheSavedConditionsInTheirOrderAfterTheLibraryIsWritten)
{
    EXPECT_EQ(Run([&](CMaterialSetDlg& dialog) {
                  Select(QStringLiteral("Oak"));
                  TypeAndLeave(dialog.GetDlgItem(CMaterialSetDlg::IDC_NAME), QStringLiteral("Beech"));
                  EXPECT_EQ(list->GetItemText(list->GetCurSel()), QStringLiteral("Beech"));
                  // The second rename is still in the field when OK is pressed.
                  auto* edit = dialog.GetDlgItemAs<QLineEdit>(CMaterialSetDlg::IDC_NAME);
                  edit->setFocus();
                  edit->selectAll();
                  QTest::keyClicks(edit, QStringLiteral("Cherry"));
                  QTest::keyClick(edit, Qt::Key_Return);
              }),
              CFormDialog::IDOK);
    ASSERT_EQ(renames.size(), 2);
    EXPECT_EQ(renames[0].OldMaterialName, QStringLiteral("Oak"));
    EXPECT_EQ(renames[0].NewMaterialName, QStringLiteral("Beech"));
    EXPECT_EQ(renames[1].OldMaterialName, QStringLiteral("Beech"));
    EXPECT_EQ(renames[1].NewMaterialName, QStringLiteral("Cherry"));
    EXPECT_EQ(ChangedFiles(before, UserFiles()), (QStringList{"mpr_tobrin.xml", "mtl_tobrin.xml"}));
    Reload();
    EXPECT_TRUE(libraries()->GetCurrentMaterialLib()->GetMaterialMap().contains(QStringLiteral("Cherry")));
    EXPECT_FALSE(libraries()->GetCurrentMaterialLib()->GetMaterialMap().contains(QStringLiteral("Oak")));
    EXPECT_EQ(libraries()->GetCurrentMillParamLib()->GetParamMap().at(kTool + QStringLiteral(",Cherry")).Rough.Spindle, 5000);
    EXPECT_FALSE(ConditionKeys().contains(kTool + QStringLiteral(",Oak")));
}

TEST_F(MaterialSetDlgTest, AFailedSaveKeepsTheDialogTheLibraryAndTheConditionNames)
{
    const CMaterialMap loaded = libraries()->GetCurrentMaterialLib()->GetMaterialMap();
    MakeUserUnwritable();
    EXPECT_EQ(Run([&](CMaterialSetDlg& dialog) {
                  Select(QStringLiteral("Oak"));
                  TypeAndLeave(dialog.GetDlgItem(CMaterialSetDlg::IDC_NAME), QStringLiteral("Beech"));
                  Click(dialog.GetDlgItem(CFormDialog::IDOK));
                  EXPECT_FALSE(dialog.IsEnded());
                  // One save, one message: the first file that failed, the library.
                  EXPECT_EQ(messages.Ids(), std::vector<int>{MessageId::SaveInTheWay});
                  EXPECT_TRUE(messages.messages[0].text.contains(QStringLiteral("mtl_tobrin.xml")))
                      << messages.messages[0].text.toStdString();
                  EXPECT_EQ(dialog.GetDlgItemText(CMaterialSetDlg::IDC_NAME), QStringLiteral("Beech"));
                  Click(dialog.GetDlgItem(CFormDialog::IDCANCEL));
              }),
              CFormDialog::IDCANCEL);
    EXPECT_EQ(libraries()->GetCurrentMaterialLib()->GetMaterialMap(), loaded);
    EXPECT_TRUE(ConditionKeys().contains(kTool + QStringLiteral(",Oak")));
    EXPECT_FALSE(ConditionKeys().contains(kTool + QStringLiteral(",Beech")));
}

// After a failed OK, the same OK succeeds once the cause is gone.
TEST_F(MaterialSetDlgTest, AFailedSaveBlocksNoLaterOne)
{
    const QString conditions = User() + QStringLiteral("/mpr_tobrin.xml");
    ASSERT_TRUE(QFile::rename(conditions, conditions + QStringLiteral(".aside")));
    ASSERT_TRUE(QDir().mkpath(conditions + QStringLiteral("/inside")));
    EXPECT_EQ(Run([&](CMaterialSetDlg& dialog) {
                  Select(QStringLiteral("Oak"));
                  TypeAndLeave(dialog.GetDlgItem(CMaterialSetDlg::IDC_NAME), QStringLiteral("Beech"));
                  Click(dialog.GetDlgItem(CFormDialog::IDOK));
                  EXPECT_FALSE(dialog.IsEnded());
                  EXPECT_EQ(messages.Ids(), std::vector<int>{MessageId::SaveInTheWay});

                  ASSERT_TRUE(QDir(conditions).removeRecursively());
                  ASSERT_TRUE(QFile::rename(conditions + QStringLiteral(".aside"), conditions));
                  EXPECT_EQ(UserFiles(), before);
                  Click(dialog.GetDlgItem(CFormDialog::IDOK));
              }),
              CFormDialog::IDOK);
    Reload();
    EXPECT_TRUE(libraries()->GetCurrentMaterialLib()->GetMaterialMap().contains(QStringLiteral("Beech")));
    EXPECT_TRUE(ConditionKeys().contains(kTool + QStringLiteral(",Beech")));
    EXPECT_FALSE(ConditionKeys().contains(kTool + QStringLiteral(",Oak")));
}

TEST_F(MaterialSetDlgTest, ClassesBringTheirCuttingParametersAndACopyTakesThem)
{
    const tagMATERIALPARAM oak = libraries()->GetCurrentMaterialLib()->GetMaterialMap().at(QStringLiteral("Oak"));
    const CMillingParamMap classes = libraries()->GetCurrentMaterialLib()->GetMillingParamMap();
    const int otherHard = oak.HardKey % 4 + 1;
    Run([&](CMaterialSetDlg& dialog) {
        Select(QStringLiteral("Oak"));
        PickRow(dialog, CMaterialSetDlg::IDC_HARDNESS, otherHard - 1);
        const tagMATERIALPARAM changed = dialog.WorkLib().m_Spec.MaterialMap.at(QStringLiteral("Oak"));
        const tagMATERIALPARAM& expected = classes.at(QStringLiteral("%1%2").arg(oak.MeltKey).arg(otherHard));
        EXPECT_EQ(changed.HardKey, otherHard);
        EXPECT_EQ(changed.RimSpeed, expected.RimSpeed);
        EXPECT_EQ(changed.FeedPerFlute, expected.FeedPerFlute);
        EXPECT_EQ(changed.MaterialID, USER_MATERIAL_ID);

        // A copy made now carries the new class.
        Click(dialog.GetDlgItem(CMaterialSetDlg::IDC_COPY));
        EXPECT_EQ(dialog.WorkLib().m_Spec.MaterialMap.at(QStringLiteral("Copy of Oak")).HardKey, otherHard);

        // Back to the first class: the first parameters again.
        Select(QStringLiteral("Oak"));
        PickRow(dialog, CMaterialSetDlg::IDC_HARDNESS, oak.HardKey - 1);
        EXPECT_EQ(dialog.WorkLib().m_Spec.MaterialMap.at(QStringLiteral("Oak")), oak);
        Click(dialog.GetDlgItem(CFormDialog::IDCANCEL));
    });
}

TEST_F(MaterialSetDlgTest, DeletingAUserMaterialSelectsTheFirstMaterial)
{
    EXPECT_EQ(Run([&](CMaterialSetDlg& dialog) {
                  Select(QStringLiteral("Oak"));
                  Click(dialog.GetDlgItem(CMaterialSetDlg::IDC_DELETE));
                  EXPECT_FALSE(Rows(list).contains(QStringLiteral("Oak")));
                  EXPECT_EQ(list->GetCurSel(), 0);
                  EXPECT_FALSE(dialog.GetDlgItem(CMaterialSetDlg::IDC_DELETE)->isEnabled());
                  Click(dialog.GetDlgItem(CFormDialog::IDOK));
              }),
              CFormDialog::IDOK);
    Reload();
    EXPECT_FALSE(libraries()->GetCurrentMaterialLib()->GetMaterialMap().contains(QStringLiteral("Oak")));
    EXPECT_TRUE(libraries()->GetCurrentMaterialLib()->GetMaterialMap().contains(kFoam));
}

// The name typed and not yet left is read before another control acts: the wheel over either
// class list (whose choice applies to the material the name edit names) or a click on another row.
TEST_F(MaterialSetDlgTest, ANameTypedIsReadBeforeTheWheelOrAClickOnAnotherControlActs)
{
    const tagMATERIALPARAM oak = libraries()->GetCurrentMaterialLib()->GetMaterialMap().at(QStringLiteral("Oak"));
    const CMillingParamMap classes = libraries()->GetCurrentMaterialLib()->GetMillingParamMap();
    // One row up where there is one, else down; the class has cutting parameters.
    const int hard = oak.HardKey > 1 ? oak.HardKey - 1 : oak.HardKey + 1;
    const int melt = oak.MeltKey > 1 ? oak.MeltKey - 1 : oak.MeltKey + 1;
    ASSERT_TRUE(classes.contains(QStringLiteral("%1%2").arg(oak.MeltKey).arg(hard)));
    ASSERT_TRUE(classes.contains(QStringLiteral("%1%2").arg(melt).arg(oak.HardKey)));
    const struct
    {
        const char* name;
        std::function<void(CMaterialSetDlg&)> act;
        int hardKey;
        int meltKey;
    } cases[] = {
        {"wheel over hardness",
         [&](CMaterialSetDlg& d) { Wheel(d.GetDlgItem(CMaterialSetDlg::IDC_HARDNESS), hard < oak.HardKey); }, hard,
         oak.MeltKey},
        {"wheel over meltability",
         [&](CMaterialSetDlg& d) { Wheel(d.GetDlgItem(CMaterialSetDlg::IDC_MELTABILITY), melt < oak.MeltKey); },
         oak.HardKey, melt},
        {"click on another row", [&](CMaterialSetDlg&) { Select(kFoam); }, oak.HardKey, oak.MeltKey},
    };
    const Files start = before;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RestoreUser(start);
        EXPECT_EQ(Run([&](CMaterialSetDlg& dialog) {
                      Select(QStringLiteral("Oak"));
                      auto* name = dialog.GetDlgItemAs<QLineEdit>(CMaterialSetDlg::IDC_NAME);
                      name->setFocus();
                      name->selectAll();
                      QTest::keyClicks(name, QStringLiteral("Elm"));
                      c.act(dialog);
                      EXPECT_TRUE(Rows(list).contains(QStringLiteral("Elm")));
                      Click(dialog.GetDlgItem(CFormDialog::IDOK));
                  }),
                  CFormDialog::IDOK);
        Reload();
        const CMaterialMap saved = libraries()->GetCurrentMaterialLib()->GetMaterialMap();
        EXPECT_FALSE(saved.contains(QStringLiteral("Oak")));
        ASSERT_TRUE(saved.contains(QStringLiteral("Elm")));
        EXPECT_EQ(saved.at(QStringLiteral("Elm")).HardKey, c.hardKey);
        EXPECT_EQ(saved.at(QStringLiteral("Elm")).MeltKey, c.meltKey);
        EXPECT_TRUE(messages.messages.empty());
    }
}

// A name dropped onto the field while the user is elsewhere counts as edited: OK reads it.
TEST_F(MaterialSetDlgTest, ADroppedNameIsReadAtOk)
{
    EXPECT_EQ(Run([&](CMaterialSetDlg& dialog) {
                  Select(QStringLiteral("Oak"));
                  Drop(dialog.GetDlgItem(CMaterialSetDlg::IDC_NAME), QStringLiteral("Red "));
                  EXPECT_EQ(dialog.GetDlgItemText(CMaterialSetDlg::IDC_NAME), QStringLiteral("Red Oak"));
                  EXPECT_TRUE(list->hasFocus());
                  Click(dialog.GetDlgItem(CFormDialog::IDOK));
              }),
              CFormDialog::IDOK);
    Reload();
    EXPECT_TRUE(libraries()->GetCurrentMaterialLib()->GetMaterialMap().contains(QStringLiteral("Red Oak")));
    EXPECT_TRUE(messages.messages.empty());
}

// After a refused name's message (in a real box, which takes the focus and gives it back), the name
// the user types then is read like any other, left with Tab or not.
TEST_F(MaterialSetDlgTest, ANameCorrectedAfterAMessageIsReadLikeAnyOther)
{
    const struct
    {
        QString bad;
        int message;
    } cases[] = {{QString(), MessageId::NameEmpty}, {kFoam, MessageId::MaterialNameRegistered}};
    const Files start = before;
    for (const auto& c : cases) {
        for (const bool tab : {true, false}) {
            SCOPED_TRACE(c.bad.toStdString() + (tab ? ", Tab" : ", no Tab"));
            RestoreUser(start);
            CClosingMessageBoxes boxes;
            EXPECT_EQ(Run([&](CMaterialSetDlg& dialog) {
                          Select(QStringLiteral("Oak"));
                          auto* name = dialog.GetDlgItemAs<QLineEdit>(CMaterialSetDlg::IDC_NAME);
                          name->setFocus();
                          QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
                          QTest::keyClick(name, Qt::Key_Backspace);
                          QTest::keyClicks(name, c.bad);
                          QTest::keyClick(name, Qt::Key_Tab);
                          ASSERT_TRUE(WaitUntil([&] { return !boxes.messages.empty() && name->hasFocus(); }));
                          EXPECT_EQ(name->text(), QStringLiteral("Oak"));
                          QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
                          QTest::keyClicks(name, QStringLiteral("Elm"));
                          if (tab)
                              QTest::keyClick(name, Qt::Key_Tab);
                          Click(dialog.GetDlgItem(CFormDialog::IDOK));
                      }),
                      CFormDialog::IDOK);
            EXPECT_EQ(boxes.Ids(), std::vector<int>{c.message});
            Reload();
            const CMaterialMap saved = libraries()->GetCurrentMaterialLib()->GetMaterialMap();
            EXPECT_TRUE(saved.contains(QStringLiteral("Elm")));
            EXPECT_FALSE(saved.contains(QStringLiteral("Oak")));
        }
    }
}

} // namespace
