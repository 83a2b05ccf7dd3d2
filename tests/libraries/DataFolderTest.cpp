/*
 * Checks where the data folder is put and what is made in it, and how version information is read
 * out of binary resource bundles. The folder tests point XDG_DATA_HOME or HOME at a place of their
 * own, call GetPath and compare the returned path and what stands on disk. The version tests read
 * the built bundles and small ones that a fixture compiles with rcc during the test. Many out
 * parameters start with a known value, which tells a written result from an untouched one.
 */
#include "libraries/DataFolder.h"
#include "libraries/ModuleVersionGetter.h"

#include "tests/libraries/ProfileFixture.h"

#include <QDir>
#include <QFileInfo>

#include <cstdlib>

namespace {

class DataFolderTest : public ProfileTest
{
protected:
    QString Root() const { return m_dir.path(); }
    QString Expected() const { return Root() + QStringLiteral("/Mevorn Corporation/Dravik"); }
};

TEST_F(DataFolderTest, CreatesTheFolderUserAndTheLibLink)
{
    CEnvironmentGuard xdg("XDG_DATA_HOME", Root().toUtf8());
    QString path = QStringLiteral("unchanged");
    ASSERT_TRUE(CDataFolder().GetPath(QStringLiteral("Dravik"), path));
    EXPECT_EQ(path, Expected());
    EXPECT_TRUE(QFileInfo(path + QStringLiteral("/User")).isDir());
    const QFileInfo lib(path + QStringLiteral("/Lib"));
    ASSERT_TRUE(lib.isSymLink());
    EXPECT_EQ(QFile::symLinkTarget(lib.filePath()), CDataFolder::ShippedProfileFolder());
    // Listing through the link proves that it leads to a folder with profiles, which the target's
    // text alone would not.
    EXPECT_FALSE(QDir(lib.filePath()).entryList({QStringLiteral("mcn_*.xml")}).isEmpty());

    // A second call finds everything in place.
    QString again;
    EXPECT_TRUE(CDataFolder().GetPath(QStringLiteral("Dravik"), again));
    EXPECT_EQ(again, path);
}

TEST_F(DataFolderTest, ExistingCompanyFolderGetsOnlyTheProgramFolder)
{
    CEnvironmentGuard xdg("XDG_DATA_HOME", Root().toUtf8());
    ASSERT_TRUE(QDir().mkpath(Root() + QStringLiteral("/Mevorn Corporation/Other")));
    QString path;
    ASSERT_TRUE(CDataFolder().GetPath(QStringLiteral("Dravik"), path));
    // QDir sorts by name unless told otherwise, so the expected order is fixed.
    EXPECT_EQ(QDir(Root() + QStringLiteral("/Mevorn Corporation"))
                  .entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("Dravik"), QStringLiteral("Other")}));
}

TEST_F(DataFolderTest, HomeIsUsedWithoutAnAbsoluteXdgDataHome)
{
    CEnvironmentGuard home("HOME", Root().toUtf8());
    // An empty value and a relative one both fall back to HOME. The second round finds the folders
    // that the first one made.
    for (const QByteArray& xdg : {QByteArray(), QByteArray("relative/share")}) {
        CEnvironmentGuard guard("XDG_DATA_HOME", xdg);
        QString path;
        ASSERT_TRUE(CDataFolder().GetPath(QStringLiteral("Dravik"), path));
        EXPECT_EQ(path, Root() + QStringLiteral("/.local/share/Mevorn Corporation/Dravik"));
    }
}

TEST_F(DataFolderTest, StaleLinkIsRenewedAndAnythingElseKept)
{
    CEnvironmentGuard xdg("XDG_DATA_HOME", Root().toUtf8());
    ASSERT_TRUE(QDir().mkpath(Expected()));
    const QString lib = Expected() + QStringLiteral("/Lib");
    ASSERT_TRUE(QFile::link(QStringLiteral("/old/install/profiles"), lib));
    QString path;
    ASSERT_TRUE(CDataFolder().GetPath(QStringLiteral("Dravik"), path));
    EXPECT_EQ(QFile::symLinkTarget(lib), CDataFolder::ShippedProfileFolder());

    // A real folder in place of the link may hold the user's files: it is never replaced.
    ASSERT_TRUE(QFile::remove(lib));
    ASSERT_TRUE(QDir().mkpath(lib));
    QString failed = QStringLiteral("unchanged");
    // The blocked link fails the whole call, and the caller's path is left alone.
    EXPECT_FALSE(CDataFolder().GetPath(QStringLiteral("Dravik"), failed));
    EXPECT_EQ(failed, QStringLiteral("unchanged"));
    EXPECT_TRUE(QFileInfo(lib).isDir());
    EXPECT_FALSE(QFileInfo(lib).isSymLink());
}

// Something other than a folder in place of "User" is left as it stands for the load to say:
// the data folder is found all the same.
TEST_F(DataFolderTest, SomethingElseInPlaceOfUserIsLeftForTheLoadToSay)
{
    CEnvironmentGuard xdg("XDG_DATA_HOME", Root().toUtf8());
    ASSERT_TRUE(QDir().mkpath(Expected()));
    const QString user = Expected() + QStringLiteral("/User");
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "a link to nothing" : "a file");
        // Clears the file of the round before, since a link cannot be made over an existing name.
        // In the first round there is nothing to remove, and the result is ignored.
        QFile::remove(user);
        if (link)
            ASSERT_TRUE(QFile::link(Root() + QStringLiteral("/gone"), user));
        else
            Write(QStringLiteral("Mevorn Corporation/Dravik/User"), "notes");
        QString path;
        ASSERT_TRUE(CDataFolder().GetPath(QStringLiteral("Dravik"), path));
        EXPECT_EQ(path, Expected());
        EXPECT_EQ(QFileInfo(user).isSymLink(), link);
        // isDir follows links, so a link to nothing is no folder either; the next check shows that
        // nothing was made at its target.
        EXPECT_FALSE(QFileInfo(user).isDir());
        EXPECT_FALSE(QFileInfo::exists(Root() + QStringLiteral("/gone")));
    }
}

TEST_F(DataFolderTest, FailsWhenNothingCanBeMade)
{
    // No folder can be made below a plain file. The path is absolute, so HOME is not tried in its
    // stead.
    const QString file = Write(QStringLiteral("plain-file"), "x");
    CEnvironmentGuard xdg("XDG_DATA_HOME", file.toUtf8());
    QString path = QStringLiteral("unchanged");
    EXPECT_FALSE(CDataFolder().GetPath(QStringLiteral("Dravik"), path));
    EXPECT_EQ(path, QStringLiteral("unchanged"));

    CEnvironmentGuard root("XDG_DATA_HOME", Root().toUtf8());
    // None of these names a single folder below the company folder: ".." would lead back to the
    // root, "." to the company folder itself, and "a/b" two levels down. They are refused before
    // anything is made, as the missing company folder shows.
    for (const char* name : {"", "..", ".", "a/b"})
        EXPECT_FALSE(CDataFolder().GetPath(QString::fromUtf8(name), path)) << name;
    EXPECT_FALSE(QFileInfo::exists(Root() + QStringLiteral("/Mevorn Corporation")));
}

TEST(ModuleVersionGetter, ReadsTheBundlesVersionBlock)
{
    for (int language : {1033, 1041}) {
        const QString bundle = BuildBinDir() + QStringLiteral("/%1.dll").arg(language);
        // Starting at 7 makes the expected 0 in ls a proof that it was written.
        std::uint32_t ms = 7;
        std::uint32_t ls = 7;
        QString legal;
        ASSERT_TRUE(CModuleVersionGetter::GetVersionInfo(bundle, &ms, &ls, &legal)) << language;
        // Each number holds two parts of the version, the earlier one in the high half: 0x00010000
        // and 0 stand for 1.0.0.0.
        EXPECT_EQ(ms, 0x00010000u);
        EXPECT_EQ(ls, 0u);
        EXPECT_TRUE(legal.contains(QStringLiteral("Mevorn Corporation")));
    }
}

// The bundle in use stays registered and readable while its version block is read.
TEST(ModuleVersionGetter, ReadsTheBundleInUseWithoutDisturbingIt)
{
    CLanguageBundleGuard bundle(1041);
    ASSERT_TRUE(bundle.loaded);
    const QString before = CResourceModule::LoadString(1303);
    std::uint32_t ms = 0;
    std::uint32_t ls = 0;
    EXPECT_TRUE(CModuleVersionGetter::GetVersionInfo(CModuleVersionGetter::GetModulePath(), &ms,
                                                     &ls, nullptr));
    EXPECT_TRUE(QFile::exists(CResourceModule::ResourcePath(QStringLiteral("strings.xml"))));
    EXPECT_EQ(CResourceModule::LoadString(1303), before);
}

// Compiles bundles around a given version text. Every call writes the same b.dll again, so a
// bundle has to be read before the next one is built.
class VersionBlockTest : public ProfileTest
{
protected:
    // A bundle holding only the given version file.
    QString Bundle(const QByteArray& version)
    {
        Write(QStringLiteral("version.xml"), version);
        Write(QStringLiteral("b.qrc"), "<RCC><qresource prefix=\"/\"><file>version.xml</file>"
                                       "</qresource></RCC>");
        const QString out = Path(QStringLiteral("b.dll"));
        // Without this a failed rcc could leave the earlier bundle in place, and the test would
        // read old data.
        QFile::remove(out);
        // The cd happens in the shell that system starts, so the test's own working directory
        // stays as it is while rcc finds its files by their relative names.
        const int rc = std::system(("cd '" + m_dir.path().toStdString() + "' && '" RCC_PATH
                                    "' -binary b.qrc -o b.dll")
                                       .c_str());
        // ASSERT_EQ would not compile here, as it returns without a value.
        EXPECT_EQ(rc, 0);
        return out;
    }
};

TEST_F(VersionBlockTest, WordsAndTranslationRules)
{
    std::uint32_t ms = 0;
    std::uint32_t ls = 0;
    QString legal = QStringLiteral("unchanged");
    const QString full = Bundle(R"(<VersionInfo FileVersion="1.2.3.4">
  <VarFileInfo><Translation Language="0409" CodePage="04b0"/></VarFileInfo>
  <StringFileInfo><StringTable Block="040904b0"><String Name="LegalCopyright">Legal</String>
  </StringTable></StringFileInfo></VersionInfo>)");
    ASSERT_TRUE(CModuleVersionGetter::GetVersionInfo(full, &ms, &ls, &legal));
    EXPECT_EQ(ms, (1u << 16) | 2u);
    EXPECT_EQ(ls, (3u << 16) | 4u);
    EXPECT_EQ(legal, QStringLiteral("Legal"));

    // Without a translation even the numbers alone are refused.
    const QString noTranslation = Bundle(R"(<VersionInfo FileVersion="1.2.3.4"/>)");
    ms = ls = 0;
    EXPECT_FALSE(CModuleVersionGetter::GetVersionInfo(noTranslation, &ms, &ls, nullptr));
    EXPECT_EQ(ms, 0u);

    // Without the legal notice of the translation the numbers are still written.
    const QString noLegal = Bundle(R"(<VersionInfo FileVersion="5.6.7.8">
  <VarFileInfo><Translation Language="0411" CodePage="04b0"/></VarFileInfo>
  <StringFileInfo><StringTable Block="040904b0"><String Name="LegalCopyright">Legal</String>
  </StringTable></StringFileInfo></VersionInfo>)");
    legal = QStringLiteral("unchanged");
    // The translation leads to table 041104b0, but the bundle has just 040904b0, and the other
    // language's notice is not used in its place.
    EXPECT_FALSE(CModuleVersionGetter::GetVersionInfo(noLegal, &ms, &ls, &legal));
    EXPECT_EQ(ms, (5u << 16) | 6u);
    EXPECT_EQ(legal, QStringLiteral("unchanged"));

    // Three parts are refused, not filled up with a zero. The translation is present and no notice
    // is asked for, so the version text is what fails.
    EXPECT_FALSE(CModuleVersionGetter::GetVersionInfo(Bundle(R"(<VersionInfo FileVersion="1.2.3">
  <VarFileInfo><Translation Language="0409" CodePage="04b0"/></VarFileInfo></VersionInfo>)"),
                                                      &ms, &ls, nullptr));
    EXPECT_FALSE(CModuleVersionGetter::GetVersionInfo(Path(QStringLiteral("none.dll")), &ms, &ls,
                                                      nullptr));
}

} // namespace
