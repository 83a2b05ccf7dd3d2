#include "common/MessageIds.h"
#include "libraries/SaveTransaction.h"
#include "libraries/XmlAccess.h"
#include "platform/FolderCase.h"
#include "platform/FolderLock.h"
#include "tests/libraries/FileSystemQuirks.h"
#include "tests/libraries/NoHardLinks.h"

#include "tests/libraries/ProfileFixture.h"

#include "common/Messages.h"

#include <QDir>

#include <map>
#include <optional>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Saves on a file system without hard links.
class SaveTransactionTest : public ProfileTest
{
protected:
    void TearDown() override { CSaveTransaction::SetFaultForTests({}); }

    CNoHardLinks m_noHardLinks;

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

    // Makes the folder hold exactly entries (its lock file aside).
    void SetFolder(const std::map<QString, QByteArray>& entries)
    {
        for (const auto& [name, bytes] : Folder())
            ASSERT_TRUE(QFile::remove(Path(name))) << name.toStdString();
        for (const auto& [name, bytes] : entries)
            Write(name, bytes);
    }

    // Runs body in a forked child, which ends when body returns; true when the child was killed.
    static bool KilledInChild(const std::function<void()>& body)
    {
        const pid_t pid = fork();
        if (pid == 0) {
            body();
            _exit(0);
        }
        int status = 0;
        return pid > 0 && waitpid(pid, &status, 0) == pid && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }
};

// A fault that kills the process at the given step of a save, counting from 0, over every step
// that tells where the save is; -1 never kills.
CSaveTransaction::Fault KillAt(int point, bool restoring)
{
    return [point, restoring, count = 0](CSaveTransaction::Step step, const QString&) mutable {
        const bool counted = restoring ? step == CSaveTransaction::Step::Restore
                                       : step != CSaveTransaction::Step::Prepare && step != CSaveTransaction::Step::Restore;
        if (counted && count++ == point)
            raise(SIGKILL);
        return false;
    };
}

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
    EXPECT_EQ(CNoHardLinks::Calls(), 0);
}

// A full disk fails every file of a save: the user hears of the first only, and of nothing the
// rest of the failed save would say; what comes after the save is heard again.
TEST_F(SaveTransactionTest, AFailedSaveShowsOneMessageNamingTheFirstFile)
{
    CSaveTransaction::SetFaultForTests([](CSaveTransaction::Step step, const QString&) {
        return step == CSaveTransaction::Step::Prepare;
    });
    {
        CSaveTransaction files;
        EXPECT_FALSE(files.Write(Path("a.xml"), "a", {}));
        EXPECT_FALSE(files.Write(Path("b.xml"), "b", {}));
        ShowErrorMessage(MessageId::XmlWriteFailed, Path("c.xml")); // the caller's own refusal
        files.Fail();
        EXPECT_FALSE(files.Commit());
    }
    EXPECT_EQ(m_messages.Ids(), std::vector<int>{MessageId::XmlWriteFailed});
    EXPECT_EQ(m_messages.messages[0].text, Text(MessageId::XmlWriteFailed, " (" + Path("a.xml") + ")"));
    ShowErrorMessage(MessageId::XmlWriteFailed);
    EXPECT_EQ(m_messages.messages.size(), 2u);
    EXPECT_EQ(Folder(), (std::map<QString, QByteArray>{}));
}

// A save killed at any point, even while a load undoes it, is seen by the next load as all of it
// or none of it, with nothing of the save left beside the files: none of it up to the moment the
// journal goes, all of it from then on.
TEST_F(SaveTransactionTest, ASaveKilledAnywhereIsWhollyUndoneOrWhollyDoneAtTheNextLoad)
{
    const std::map<QString, QByteArray> before = {{"a.xml", "old a"}, {"c.xml", "old c"}, {"notes.txt", "mine"}};
    const std::map<QString, QByteArray> after = {{"a.xml", "new a"}, {"b.xml", "new b"}, {"notes.txt", "mine"}};
    const auto save = [&] {
        CSaveTransaction files;
        files.Write(Path("a.xml"), "new a", {});
        files.Write(Path("b.xml"), "new b", {});
        files.Remove(Path("c.xml"));
        files.Commit();
    };
    // The journal placed, the three files, the journal removed, the old copies removed.
    const int points = 6;
    for (int point = 0; point <= points; ++point) {
        // Killed while undoing it: never, or before the first, second or third file goes back.
        for (int restorePoint = -1; restorePoint < 3; ++restorePoint) {
            SCOPED_TRACE("killed at " + std::to_string(point) + ", undoing at " + std::to_string(restorePoint));
            SetFolder(before);
            const bool killed = KilledInChild([&] {
                CSaveTransaction::SetFaultForTests(KillAt(point, false));
                save();
            });
            EXPECT_EQ(killed, point < points);
            if (restorePoint >= 0) {
                KilledInChild([&] {
                    CSaveTransaction::SetFaultForTests(KillAt(restorePoint, true));
                    CSaveTransaction::Recover(Path("."));
                });
            }
            EXPECT_NE(CSaveTransaction::Recover(Path(".")), nullptr);
            EXPECT_EQ(Folder(), point < points - 1 ? before : after);
            if (HasFailure())
                return;
        }
    }
    EXPECT_EQ(CNoHardLinks::Calls(), 0);
}

// The load removes what a save left and only that: a user's own files stay, whatever they are
// called, and so does everything while another process holds the folder's lock.
TEST_F(SaveTransactionTest, ALoadRemovesOnlyWhatADeadSaveLeft)
{
    const std::map<QString, QByteArray> own = {
        {"tol_a.xml", "a"}, {"mpr_x.xml", "x"},   {".tmp-notes", "n"}, {".old-1-2x", "o"},
        {".tmp-1-", "t"},   {"tmp-3-4", "t"},     {".oldie", "o"},     {".save-journal.bak", "j"},
        {".tmp--3", "t"},   {"notes.old-1-2", "n"},
    };
    std::map<QString, QByteArray> left = own;
    left[".tmp-12-3"] = "prepared";
    left[".old-4-5"] = "copy";
    left[".save-journal-new"] = "save-journal 1\ntol_a.xml .tmp-12-3 .old-4-5\n"; // never placed
    SetFolder(left);

    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        const CFolderLock lock(QFile::encodeName(Path(".")).toStdString());
        if (write(ready[1], "y", 1) != 1)
            _exit(1);
        for (;;)
            pause();
    }
    close(ready[1]);
    char held = 0;
    ASSERT_EQ(read(ready[0], &held, 1), 1);
    close(ready[0]);
    const auto waited = CSaveTransaction::Recover(Path("."), 20);
    EXPECT_EQ(waited->State(), FolderLockState::TimedOut);
    EXPECT_EQ(Folder(), left); // another process's save may still need them
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);

    EXPECT_EQ(CSaveTransaction::Recover(Path("."))->State(), FolderLockState::Held);
    EXPECT_EQ(Folder(), own);
}

// In a folder that ignores case, a file written as "tol_Mill.xml" and removed as "tol_mill.xml" in
// one save is one file: the write stands, and a failed save puts the old content back. Where case
// is told apart they are two files, and both are done.
TEST_F(SaveTransactionTest, ARemovalNeverTakesTheFileAWriteOfTheSameSaveReplaces)
{
    const std::map<QString, QByteArray> before = {{"tol_mill.xml", "old"}};
    for (const bool ignoresCase : {false, true}) {
        for (const bool fails : {false, true}) {
            SCOPED_TRACE(std::string(ignoresCase ? "case ignored" : "case told apart") + (fails ? ", failing" : ""));
            SetFolder(before);
            std::optional<CCaseInsensitiveFolder> folder;
            if (ignoresCase)
                folder.emplace(QFile::encodeName(Path(".")).toStdString());
            CSaveTransaction::SetFaultForTests([fails](CSaveTransaction::Step step, const QString&) {
                return fails && step == CSaveTransaction::Step::Finish;
            });
            CSaveTransaction files;
            ASSERT_TRUE(files.Write(Path("tol_Mill.xml"), "new", {}));
            files.Remove(Path("tol_mill.xml"));
            EXPECT_EQ(files.Commit(), !fails);
            const std::map<QString, QByteArray> after = {{ignoresCase ? "tol_mill.xml" : "tol_Mill.xml", "new"}};
            EXPECT_EQ(Folder(), fails ? before : after);
        }
    }
}

// The probe of a folder answers for both kinds, whatever the folder holds: names with letters,
// names without, or two names one file system would take for one. It leaves nothing behind.
TEST(FolderCase, TheProbeTellsBothKindsOfFolderAndLeavesNothingBehind)
{
    const struct
    {
        QStringList files;
        bool ignoresCase;
    } cases[] = {
        {{}, false},        {{}, true},           {{"Notes.txt"}, false}, {{"Notes.txt"}, true},
        {{"123"}, false},   {{"123"}, true},      {{"a", "A"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.files.join(' ').toStdString() + (c.ignoresCase ? " case ignored" : " case told apart"));
        QTemporaryDir dir;
        for (const QString& name : c.files) {
            QFile file(dir.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        const std::string folder = QFile::encodeName(dir.path()).toStdString();
        std::optional<CCaseInsensitiveFolder> insensitive;
        if (c.ignoresCase)
            insensitive.emplace(folder);
        EXPECT_EQ(FolderIgnoresCase(folder), c.ignoresCase);
        EXPECT_EQ(NameOneFile(folder, "tol_mill.xml", "tol_MILL.xml"), c.ignoresCase);
        QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QStringList made = c.files;
        left.sort();
        made.sort();
        EXPECT_EQ(left, made);
    }
}

} // namespace
