#include "common/MessageIds.h"
#include "common/Messages.h"
#include "common/ResourceModule.h"
#include "tests/support/LanguageBundle.h"
#include "tests/support/RecordingMessageService.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

std::vector<int> KnownIds()
{
    std::vector<int> ids{1305};
    for (int id = 4000; id <= 4008; ++id)
        ids.push_back(id);
    for (int id = 4010; id <= 4013; ++id)
        ids.push_back(id);
    for (int id = 4015; id <= 4019; ++id)
        ids.push_back(id);
    for (int id = 4020; id <= 4049; ++id)
        ids.push_back(id);
    for (int id = 4050; id <= 4056; ++id)
        ids.push_back(id);
    ids.push_back(4060);
    ids.push_back(4102);
    ids.push_back(4103);
    return ids;
}

TEST(KnownMessages, ExactlyTheErrorMessagesOfTheTable)
{
    const std::vector<int> known = KnownIds();
    std::vector<int> found;
    for (int id = -1; id <= 70000; ++id) {
        if (GetKnownMessageID(id) != 0) {
            EXPECT_EQ(GetKnownMessageID(id), id);
            found.push_back(id);
        }
    }
    EXPECT_EQ(found, known);
}

TEST(ShowErrorMessage, ShowsKnownIdsWithTheirBundleText)
{
    CLanguageBundleGuard bundle(1033);
    ASSERT_TRUE(bundle.loaded);
    CRecordingMessageService recorder;
    recorder.answer = MessageBoxResult::Ok;

    EXPECT_EQ(ShowErrorMessage(4022), MessageBoxResult::Ok);
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].id, 4022);
    EXPECT_EQ(recorder.messages[0].text, QStringLiteral("The file format is not valid."));
    EXPECT_EQ(recorder.messages[0].type, MessageBoxType::Ok);
}

TEST(ShowErrorMessage, IgnoresUnknownIdsAndPrompts)
{
    CRecordingMessageService recorder;
    for (int id : {0, 4009, 4014, 4100, 4101, 61713, -1})
        EXPECT_EQ(ShowErrorMessage(id), 0) << id;
    EXPECT_TRUE(recorder.messages.empty());
}

class BundleTest : public testing::TestWithParam<int>
{
};

// Appends the ids first to last.
void AppendRange(std::vector<int>& ids, int first, int last)
{
    for (int id = first; id <= last; ++id)
        ids.push_back(id);
}

// Every text the program asks for by id must be in every bundle, and so must every string that a
// language bundle carries by contract (the menu has no command 32774).
TEST_P(BundleTest, HoldsEveryMessageText)
{
    CLanguageBundleGuard bundle(GetParam());
    ASSERT_TRUE(bundle.loaded);
    std::vector<int> ids = KnownIds();
    ids.insert(ids.end(), {4100, 4101, 61713, 101, 102, 1600, 1601, 32771, 32772, 32773, 32775, 57664, 57665});
    const std::pair<int, int> ranges[] = {{1300, 1303}, {1305, 1328}, {1400, 1402}, {1500, 1503}, {1510, 1520},
                                          {2000, 2020}};
    for (const auto& [first, last] : ranges)
        AppendRange(ids, first, last);
    for (int id : ids)
        EXPECT_FALSE(CResourceModule::LoadString(id).isEmpty()) << "string " << id;
    EXPECT_TRUE(CResourceModule::LoadString(4009).isEmpty());
    EXPECT_TRUE(CResourceModule::LoadString(4030).contains(QStringLiteral("%1")));
    EXPECT_TRUE(CResourceModule::LoadString(4030).contains(QStringLiteral("%2")));
    EXPECT_TRUE(CResourceModule::LoadString(MessageId::ToolNamesShareAFile).contains(QStringLiteral("%1")));
    EXPECT_TRUE(CResourceModule::LoadString(MessageId::ToolNamesShareAFile).contains(QStringLiteral("%2")));
    for (int id : {4005, 4027, 4039, 4042, 4043, 4044, 4045, 4046, 4048, 4050, 4051, 4052, 4053, 4055, 4056, 4060, 4100,
                   4102, 4103})
        EXPECT_TRUE(CResourceModule::LoadString(id).contains(QStringLiteral("%s"))) << id;
    // 4049: who holds the folder, named and not, then what to do about a record and the lock file,
    // and the holder named as a copy of another container or sandbox.
    const QStringList inUse = CResourceModule::LoadString(MessageId::FolderInUse).split(QLatin1Char('|'));
    ASSERT_EQ(inUse.size(), 5);
    for (const QString& marker : {QStringLiteral("%1"), QStringLiteral("%2"), QStringLiteral("%3")}) {
        EXPECT_TRUE(inUse[0].contains(marker)) << marker.toStdString();
        EXPECT_TRUE(inUse[4].contains(marker)) << marker.toStdString();
    }
    for (int part : {1, 2})
        EXPECT_TRUE(inUse[part].contains(QStringLiteral("%1")) && !inUse[part].contains(QStringLiteral("%2"))) << part;
    EXPECT_FALSE(inUse[3].contains(QLatin1Char('%')));
    EXPECT_TRUE(CResourceModule::LoadString(MessageId::LeftoversKept).contains(QStringLiteral("%1")));
    EXPECT_TRUE(CResourceModule::LoadString(MessageId::LeftoversKept).contains(QStringLiteral("%2")));
    // 4025 names every character a name may not hold, the comma that separates tool and material
    // in saved conditions included.
    const QString refused = CResourceModule::LoadString(4025);
    for (QChar c : QStringLiteral("\\/:*?\"<>|,"))
        EXPECT_TRUE(refused.contains(c)) << "4025 lacks " << QString(c).toStdString();
    // The tool file prefix and the machines' file keys are the same in every language.
    const std::pair<int, const char*> fileTexts[] = {
        {1502, "tol_"}, {1510, "tobrin"}, {1511, "vesko"}, {1512, "halvo"}, {1520, "drumo"}};
    for (const auto& [id, text] : fileTexts)
        EXPECT_EQ(CResourceModule::LoadString(id), QString::fromLatin1(text)) << id;
}

INSTANTIATE_TEST_SUITE_P(Languages, BundleTest, testing::Values(1033, 1041));

// The placeholders of a text, in order: "%s", "%1", "%2", ...
QStringList Placeholders(const QString& text)
{
    QStringList found;
    static const QRegularExpression placeholder(QStringLiteral("%(?:s|d|[0-9]+)"));
    for (const QRegularExpressionMatch& match : placeholder.globalMatch(text))
        found.append(match.captured());
    found.sort();
    return found;
}

// The string table of a language's bundle.
QHash<int, QString> StringTable(int languageId)
{
    CLanguageBundleGuard bundle(languageId);
    QHash<int, QString> table;
    EXPECT_TRUE(bundle.loaded) << languageId;
    EXPECT_TRUE(CResourceModule::ReadStringTable(CResourceModule::ResourcePath(QStringLiteral("strings.xml")), table));
    return table;
}

// Every text of one language is in the other, with the same placeholders: a message raised with
// its values fills them in either language.
TEST(Bundles, BothLanguagesHoldTheSameTextsWithTheSamePlaceholders)
{
    const QHash<int, QString> english = StringTable(1033);
    const QHash<int, QString> japanese = StringTable(1041);
    ASSERT_FALSE(english.isEmpty());
    QList<int> englishIds = english.keys();
    QList<int> japaneseIds = japanese.keys();
    std::sort(englishIds.begin(), englishIds.end());
    std::sort(japaneseIds.begin(), japaneseIds.end());
    EXPECT_EQ(englishIds, japaneseIds);
    for (auto it = english.cbegin(); it != english.cend(); ++it) {
        if (japanese.contains(it.key())) {
            EXPECT_EQ(Placeholders(it.value()), Placeholders(japanese.value(it.key()))) << "string " << it.key();
        }
    }
}

TEST(ResourceModule, MissingBundleLeavesNothingRegistered)
{
    EXPECT_FALSE(CResourceModule::Load(BuildBinDir() + QStringLiteral("/9999.dll")));
    EXPECT_FALSE(CResourceModule::IsLoaded());
    EXPECT_TRUE(CResourceModule::LoadString(1305).isEmpty());
}

TEST(ResourceModule, SwitchingBundlesSwitchesTexts)
{
    CLanguageBundleGuard english(1033);
    ASSERT_TRUE(english.loaded);
    const QString en = CResourceModule::LoadString(4012);
    ASSERT_TRUE(CResourceModule::Load(BuildBinDir() + QStringLiteral("/1041.dll")));
    const QString ja = CResourceModule::LoadString(4012);
    EXPECT_NE(en, ja);
    EXPECT_FALSE(ja.isEmpty());
}

} // namespace
