#include "common/MessageIds.h"
#include "libraries/SaveTransaction.h"
#include "libraries/XmlAccess.h"
#include "platform/FolderLock.h"

#include "tests/libraries/ProfileFixture.h"

#include "common/Messages.h"

#include <QDir>

#include <map>

namespace {

class SaveTransactionTest : public ProfileTest
{
protected:
    void TearDown() override { CSaveTransaction::SetFaultForTests({}); }

    // Every entry of the folder, hidden ones included, with its bytes; not the folder's lock file,
    // which stays for good.
    std::map<QString, QByteArray> Folder()
    {
        std::map<QString, QByteArray> entries;
        for (const QString& name : QDir(Path(".")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
            if (name != QLatin1String(CFolderLock::FILE_NAME))
                entries[name] = ReadBytes(Path(name));
        }
        return entries;
    }
};

// A prepared file the reader refuses never replaces the file there.
TEST_F(SaveTransactionTest, AFileThatDoesNotReadBackIsNeverPutInPlace)
{
    const QString path = Write("tol_a.xml", "old");
    const auto before = Folder();
    CSaveTransaction files;
    QByteArray readBack;
    EXPECT_FALSE(files.Write(path, "new", [&](const QString& prepared) {
        readBack = ReadBytes(prepared);
        ShowErrorMessage(MessageId::ToolProfileUnreadable); // the reader's own message stays quiet
        return false;
    }));
    EXPECT_EQ(readBack, QByteArray("new"));
    EXPECT_FALSE(files.Commit());
    EXPECT_EQ(m_messages.Ids(), std::vector<int>{MessageId::XmlWriteFailed});
    EXPECT_EQ(m_messages.messages[0].text, Text(MessageId::XmlWriteFailed, " (" + path + ")"));
    EXPECT_EQ(Folder(), before);
}

// A failure while the files are put in place puts back every one done before it; with no
// failure, everything is done and nothing is left beside the files.
TEST_F(SaveTransactionTest, AFailedCommitPutsEverythingBack)
{
    const QString changed = Write("a.xml", "old a");
    const QString added = Path("b.xml");
    const QString removed = Write("c.xml", "old c");
    const auto before = Folder();
    for (const QString& failing : {added, removed}) {
        SCOPED_TRACE(failing.toStdString());
        CSaveTransaction::SetFaultForTests([&](CSaveTransaction::Step step, const QString& path) {
            return step == CSaveTransaction::Step::Commit && path == failing;
        });
        m_messages.messages.clear();
        CSaveTransaction files;
        ASSERT_TRUE(files.Write(changed, "new a", {}));
        ASSERT_TRUE(files.Write(added, "new b", {}));
        files.Remove(removed);
        EXPECT_FALSE(files.Commit());
        EXPECT_EQ(m_messages.Ids(), std::vector<int>{MessageId::XmlWriteFailed});
        EXPECT_EQ(Folder(), before);
    }

    CSaveTransaction::SetFaultForTests({});
    CSaveTransaction files;
    ASSERT_TRUE(files.Write(changed, "new a", {}));
    ASSERT_TRUE(files.Write(added, "new b", {}));
    files.Remove(removed);
    EXPECT_TRUE(files.Commit());
    EXPECT_EQ(Folder(), (std::map<QString, QByteArray>{{"a.xml", "new a"}, {"b.xml", "new b"}}));
}

} // namespace
