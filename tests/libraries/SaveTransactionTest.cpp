#include "common/MessageIds.h"
#include "libraries/SaveTransaction.h"
#include "libraries/XmlAccess.h"
#include "platform/EscapedName.h"
#include "platform/FolderCase.h"
#include "platform/FolderLock.h"
#include "platform/Sha256.h"
#include "tests/libraries/FileSystemQuirks.h"
#include "tests/libraries/NoHardLinks.h"

#include "tests/libraries/ProfileFixture.h"
#include "tests/support/StartGate.h"

#include "common/Messages.h"

#include <QDir>
#include <QDomDocument>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <map>
#include <optional>

#include <csignal>
#include <cstring>
#include <sched.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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

    static constexpr int kSaves = 25;

    // A copy of the program that counts in "count.xml" saves times, each a save as the program
    // makes one: the lock first, then what is on disk, then the file. Run in a forked process,
    // which it ends: 0 when every save was done and nothing was said. With a start gate (two pipes),
    // it says it is ready on the first and starts once a byte comes on the second.
    [[noreturn]] void CountingCopy(int saves = kSaves, const CStartGate* gate = nullptr)
    {
        if (gate && !gate->Pass())
            _exit(5);
        const QString count = Path("count.xml");
        int failed = 0;
        for (int i = 0; i < saves; ++i) {
            const auto lock = CSaveTransaction::Recover(count.section('/', 0, -2));
            const int n = ReadBytes(count).toInt();
            CSaveTransaction files;
            if (!files.Write(count, QByteArray::number(n + 1), {}) || !files.Commit())
                ++failed;
        }
        _exit(failed == 0 && m_messages.messages.empty() ? 0 : 1);
    }

    // A save of "new a" and "new c" over a.xml and c.xml, killed with the first file in place.
    void CutOffASave();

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

void SaveTransactionTest::CutOffASave()
{
    EXPECT_TRUE(KilledInChild([&] {
        CSaveTransaction::SetFaultForTests(KillAt(2, false));
        CSaveTransaction files;
        files.Write(Path("a.xml"), "new a", {});
        files.Write(Path("c.xml"), "new c", {});
        files.Commit();
    }));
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
        EXPECT_EQ(m_messages.Ids(), std::vector<int>{MessageId::SaveIoError});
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
    EXPECT_EQ(m_messages.Ids(), std::vector<int>{MessageId::SaveIoError});
    EXPECT_EQ(m_messages.messages[0].text, Text(MessageId::SaveIoError).replace("%s", Path("a.xml")));
    ShowErrorMessage(MessageId::XmlWriteFailed);
    EXPECT_EQ(m_messages.messages.size(), 2u);
    EXPECT_EQ(Folder(), (std::map<QString, QByteArray>{}));
}

// A full disk, a failing device or a refused permission at any call of a save that writes, syncs,
// renames or reads a file fails the save with the message of that error naming the file, and
// leaves every file as it was, with nothing of the save beside them.
TEST_F(SaveTransactionTest, EachSystemErrorOfASaveSaysWhatHappenedAndChangesNothing)
{
    using Call = CFailingCall::Call;
    const std::map<QString, QByteArray> before = {{"a.xml", "old a"}, {"c.xml", "old c"}};
    const struct
    {
        const char* what;
        Call call;
        const char* pattern; // of the files whose call fails
        const char* named;   // the file the message names
    } calls[] = {
        {"the write of the first prepared file", Call::Write, "*", "a.xml"},
        {"the sync of the journal placed first", Call::Fsync, ".save-journal", "a.xml"},
        {"the sync of a prepared file", Call::Fsync, ".tmp-*", "a.xml"},
        {"the rename that puts the second file in place", Call::Rename, "b.xml", "b.xml"},
        {"the open of a removed file whose old content is kept", Call::Open, "c.xml", "c.xml"},
        {"the read of a removed file whose old content is kept", Call::Read, "c.xml", "c.xml"},
    };
    const struct
    {
        int error;
        int id;
    } errors[] = {
        {ENOSPC, MessageId::SaveDiskFull}, {EDQUOT, MessageId::SaveDiskFull},   {EIO, MessageId::SaveIoError},
        {EPERM, MessageId::SaveNotPermitted}, {EROFS, MessageId::SaveNotPermitted},
    };
    for (const auto& c : calls) {
        for (const auto& e : errors) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::strerror(e.error));
            SetFolder(before);
            m_messages.messages.clear();
            bool saved = true;
            {
                const CFailingCall failing(c.call, e.error, QFile::encodeName(m_dir.path()).toStdString(), c.pattern);
                CSaveTransaction files;
                saved = files.Write(Path("a.xml"), "new a", {});
                saved = files.Write(Path("b.xml"), "new b", {}) && saved;
                files.Remove(Path("c.xml"));
                saved = files.Commit() && saved;
                EXPECT_GT(CFailingCall::Failures(), 0);
            }
            EXPECT_FALSE(saved);
            ASSERT_EQ(m_messages.Ids(), std::vector<int>{e.id});
            EXPECT_EQ(m_messages.messages[0].text, Text(e.id).replace("%s", Path(c.named)));
            EXPECT_EQ(Folder(), before);
            if (HasFailure())
                return;
        }
    }
}

// A journal that stands but cannot be read (another owner's with no access for this user, a
// failing device) is a save cut off that cannot be undone until it can be read: the load says so
// once, naming it, and touches nothing; saves are refused, as they would lose it. Once it can be
// read, the next load undoes the save.
TEST_F(SaveTransactionTest, AJournalThatCannotBeReadIsNamedAndKeptWithAllItAccountsFor)
{
    const std::map<QString, QByteArray> before = {{"a.xml", "old a"}, {"c.xml", "old c"}};
    const QString folder = m_dir.path();
    const QString said = Text(MessageId::JournalUnreadable).replace("%s", Path(".save-journal"));
    for (const int error : {EACCES, EIO}) {
        SCOPED_TRACE(std::strerror(error));
        SetFolder(before);
        CutOffASave();
        const auto cutOff = Folder();
        ASSERT_EQ(cutOff.at("a.xml"), QByteArray("new a"));
        ASSERT_TRUE(cutOff.count(".save-journal"));
        m_messages.messages.clear();
        {
            const CFailingCall unreadable(CFailingCall::Call::Open, error, QFile::encodeName(folder).toStdString(),
                                          ".save-journal");
            EXPECT_NE(CSaveTransaction::Recover(folder, 100, CSaveTransaction::Notice::Tell), nullptr);
            CSaveTransaction files;
            EXPECT_FALSE(files.Write(Path("b.xml"), "b", {}));
            EXPECT_FALSE(files.Commit());
        }
        // Said by the load, and again by the save it refused.
        ASSERT_EQ(m_messages.Ids(), (std::vector<int>{MessageId::JournalUnreadable, MessageId::JournalUnreadable}));
        EXPECT_EQ(m_messages.messages[0].text, said);
        EXPECT_EQ(m_messages.messages[1].text, said);
        EXPECT_EQ(Folder(), cutOff);
        m_messages.messages.clear();
        EXPECT_NE(CSaveTransaction::Recover(folder, 100, CSaveTransaction::Notice::Tell), nullptr);
        EXPECT_EQ(m_messages.Ids(), std::vector<int>{});
        EXPECT_EQ(Folder(), before);
    }
}

// Old copies of a save cut off that no journal accounts for (the user moved it away) may be all
// that is left of the old profiles: the load keeps them and names them, and saves are refused
// while they stand. A prepared file no journal accounts for holds nothing of the user's: it goes.
// With the journal back, the next load undoes that save; once the user has moved the old copies
// out, saves go on.
TEST_F(SaveTransactionTest, LeftoversNoJournalAccountsForAreKeptAndNamed)
{
    const std::map<QString, QByteArray> before = {{"a.xml", "old a"}, {"c.xml", "old c"}};
    const QString folder = m_dir.path();
    SetFolder(before);
    CutOffASave();
    QTemporaryDir aside;
    const QString journal = aside.filePath(".save-journal");
    ASSERT_TRUE(QFile::rename(Path(".save-journal"), journal));
    auto left = Folder();
    QStringList leftovers;
    QStringList prepared;
    for (const auto& [name, bytes] : left) {
        if (name.startsWith(".old-"))
            leftovers.append(name);
        if (name.startsWith(".tmp-"))
            prepared.append(name);
    }
    ASSERT_EQ(leftovers.size(), 2); // both old copies
    ASSERT_EQ(prepared.size(), 1);  // the second prepared file
    left.erase(prepared[0]);
    const QString said = Text(MessageId::LeftoversKept).arg(folder, leftovers.join(", "));

    m_messages.messages.clear();
    EXPECT_NE(CSaveTransaction::Recover(folder, 100, CSaveTransaction::Notice::Tell), nullptr);
    ASSERT_EQ(m_messages.Ids(), std::vector<int>{MessageId::LeftoversKept});
    EXPECT_EQ(m_messages.messages[0].text, said);
    EXPECT_EQ(Folder(), left);
    m_messages.messages.clear();
    {
        CSaveTransaction files;
        EXPECT_FALSE(files.Write(Path("b.xml"), "b", {}));
        EXPECT_FALSE(files.Commit());
    }
    ASSERT_EQ(m_messages.Ids(), std::vector<int>{MessageId::LeftoversKept});
    EXPECT_EQ(m_messages.messages[0].text, said);
    EXPECT_EQ(Folder(), left);

    // The journal back where it was: the save is undone and nothing of it is left.
    ASSERT_TRUE(QFile::rename(journal, Path(".save-journal")));
    m_messages.messages.clear();
    EXPECT_NE(CSaveTransaction::Recover(folder, 100, CSaveTransaction::Notice::Tell), nullptr);
    EXPECT_EQ(m_messages.Ids(), std::vector<int>{});
    EXPECT_EQ(Folder(), before);

    // A leftover the user moves out of the folder blocks nothing more.
    Write(".old-9-9", "kept by the user");
    {
        CSaveTransaction files;
        EXPECT_FALSE(files.Write(Path("b.xml"), "b", {}));
    }
    ASSERT_TRUE(QFile::rename(Path(".old-9-9"), aside.filePath(".old-9-9")));
    m_messages.messages.clear();
    CSaveTransaction files;
    EXPECT_TRUE(files.Write(Path("b.xml"), "b", {}) && files.Commit());
    EXPECT_EQ(m_messages.Ids(), std::vector<int>{});
    EXPECT_EQ(ReadBytes(Path("b.xml")), QByteArray("b"));
}

// Saves with flock, and on a file system without it (false), where the owner record holds the
// folder.
class SaveTransactionKillTest : public SaveTransactionTest, public testing::WithParamInterface<bool>
{
};

// A save killed at any point, even while a load undoes it, is seen by the next load as all of it
// or none of it, with nothing of the save left beside the files: none of it up to the moment the
// journal goes, all of it from then on.
TEST_P(SaveTransactionKillTest, ASaveKilledAnywhereIsWhollyUndoneOrWhollyDoneAtTheNextLoad)
{
    std::optional<CNoFileLocks> noFileLocks;
    if (!GetParam())
        noFileLocks.emplace();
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
            {
                const auto lock = CSaveTransaction::Recover(Path("."));
                ASSERT_NE(lock, nullptr);
                EXPECT_EQ(lock->ByOwnerRecord(), !GetParam());
            }
            EXPECT_EQ(Folder(), point < points - 1 ? before : after);
            if (HasFailure())
                return;
        }
    }
    EXPECT_EQ(CNoHardLinks::Calls(), 0);
}

INSTANTIATE_TEST_SUITE_P(FileLocks, SaveTransactionKillTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "WithFileLocks" : "WithoutFileLocks");
                         });

// The load removes what a save left, which its journal accounts for, and only that: a user's own
// files stay, whatever they are called, and so does everything while another process holds the
// folder's lock.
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
    left[".save-journal-new"] = "save-journal 1\ntol_a.xml .tmp-12-3 .old-4-5\n"; // an older version's, never placed
    left[".save-journal"] = ""; // placed by a save before its first file, nothing replaced yet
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

// Two copies of the program on a file system without flock save in turn: each reads the file and
// writes it back under the folder's lock, so no save is lost and none fails.
TEST_F(SaveTransactionTest, WithoutFileLocksTwoCopiesSaveInTurn)
{
    const CNoFileLocks noFileLocks;
    Write("count.xml", "0");
    const auto copy = [this] {
        const pid_t pid = fork();
        if (pid == 0)
            CountingCopy();
        return pid;
    };
    const pid_t first = copy();
    const pid_t second = copy();
    for (const pid_t pid : {first, second}) {
        int status = -1;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed or said something";
    }
    EXPECT_EQ(Folder(), (std::map<QString, QByteArray>{{"count.xml", QByteArray::number(2 * kSaves)}}));
}

// As above, with one copy in a PID namespace of its own (a sandbox or container: the same host
// and boot, pids of its own), seeing /proc of its own namespace or of the one it was started from:
// neither takes the other's owner record, whose pid it cannot look up, for a dead one's.
TEST_F(SaveTransactionTest, WithoutFileLocksCopiesInTwoPidNamespacesSaveInTurn)
{
    // Tried in a child, so this process stays as it is.
    const pid_t probe = fork();
    if (probe == 0)
        _exit(unshare(CLONE_NEWPID | CLONE_NEWNS) == 0 ? 0 : 1);
    int probed = -1;
    ASSERT_EQ(waitpid(probe, &probed, 0), probe);
    if (!WIFEXITED(probed) || WEXITSTATUS(probed) != 0)
        GTEST_SKIP() << "no PID and mount namespace can be made here (unshare needs CAP_SYS_ADMIN)";

    const CNoFileLocks noFileLocks;
    constexpr int kNamespaceSaves = 15;
    for (const bool ownProc : {true, false}) {
        SCOPED_TRACE(ownProc ? "with its own /proc" : "with the /proc it was started with");
        Write("count.xml", "0");
        // Both copies start saving at once, the one inside once its namespace is set up.
        CStartGate gate;
        ASSERT_TRUE(gate.IsMade());
        const pid_t outside = fork();
        if (outside == 0)
            CountingCopy(kNamespaceSaves, &gate);
        const pid_t inside = fork();
        if (inside == 0) {
            if (unshare(CLONE_NEWPID | CLONE_NEWNS) != 0)
                _exit(2);
            // The first process made in the namespace is its pid 1.
            const pid_t first = fork();
            if (first == 0) {
                if (ownProc && (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                                mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0))
                    _exit(3);
                CountingCopy(kNamespaceSaves, &gate);
            }
            int status = -1;
            _exit(waitpid(first, &status, 0) == first && WIFEXITED(status) ? WEXITSTATUS(status) : 4);
        }
        EXPECT_TRUE(gate.OpenFor(2));
        for (const pid_t pid : {outside, inside}) {
            int status = -1;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << (pid == inside ? "inside" : "outside") << ": a save failed or said something ("
                << (WIFEXITED(status) ? WEXITSTATUS(status) : -1) << ")";
        }
        EXPECT_EQ(Folder(), (std::map<QString, QByteArray>{{"count.xml", QByteArray::number(2 * kNamespaceSaves)}}));
    }
}

// A save cut off where its files cannot be put back (a folder mounted read-only) is said once by
// the load, naming the folder, and blocks every save there, since its journal must stay; once the
// folder can be written, the next load undoes it.
TEST_F(SaveTransactionTest, ASaveThatCannotBeUndoneIsSaidAtTheLoadAndBlocksSaves)
{
    const std::map<QString, QByteArray> before = {{"a.xml", "old a"}, {"c.xml", "old c"}};
    SetFolder(before);
    CutOffASave();
    const auto mixed = Folder();
    ASSERT_EQ(mixed.at("a.xml"), QByteArray("new a"));
    const QString folder = m_dir.path();
    const QString said = CResourceModule::LoadString(MessageId::SaveNotUndone).replace("%s", folder);
    {
        const CReadOnlyFiles readOnly;
        EXPECT_NE(CSaveTransaction::Recover(folder, 100, CSaveTransaction::Notice::Tell), nullptr);
        ASSERT_EQ(m_messages.Ids(), std::vector<int>{MessageId::SaveNotUndone});
        EXPECT_EQ(m_messages.messages[0].text, said);
        EXPECT_EQ(Folder(), mixed);

        m_messages.messages.clear();
        CSaveTransaction files;
        EXPECT_FALSE(files.Write(Path("b.xml"), "b", {}));
        EXPECT_FALSE(files.Commit());
        ASSERT_EQ(m_messages.Ids(), std::vector<int>{MessageId::SaveNotUndone});
        EXPECT_EQ(m_messages.messages[0].text, said);
        EXPECT_EQ(Folder(), mixed);
    }
    m_messages.messages.clear();
    EXPECT_NE(CSaveTransaction::Recover(folder, 100, CSaveTransaction::Notice::Tell), nullptr);
    EXPECT_EQ(m_messages.Ids(), std::vector<int>{});
    EXPECT_EQ(Folder(), before);
}

// A save that fails half-way where its files cannot be put back (the folder turned read-only)
// keeps its journal and old copies, so the next load still undoes it.
TEST_F(SaveTransactionTest, AFailedSaveThatCannotPutItsFilesBackLeavesThemForTheNextLoad)
{
    const std::map<QString, QByteArray> before = {{"a.xml", "old a"}, {"c.xml", "old c"}};
    SetFolder(before);
    std::optional<CReadOnlyFiles> readOnly;
    CSaveTransaction::SetFaultForTests([&](CSaveTransaction::Step step, const QString& path) {
        if (step != CSaveTransaction::Step::Commit || path != Path("c.xml"))
            return false;
        readOnly.emplace();
        return true;
    });
    {
        CSaveTransaction files;
        ASSERT_TRUE(files.Write(Path("a.xml"), "new a", {}));
        ASSERT_TRUE(files.Write(Path("c.xml"), "new c", {}));
        EXPECT_FALSE(files.Commit());
    }
    readOnly.reset();
    CSaveTransaction::SetFaultForTests({});
    EXPECT_EQ(m_messages.Ids(), std::vector<int>{MessageId::SaveIoError});
    const auto left = Folder();
    EXPECT_EQ(left.at("a.xml"), QByteArray("new a"));
    EXPECT_TRUE(left.count(".save-journal"));

    EXPECT_NE(CSaveTransaction::Recover(m_dir.path()), nullptr);
    EXPECT_EQ(Folder(), before);
}

// Journals a save did not write, or that no longer fit the files (a restored backup), and names
// of the lock and journal taken by something else: the load never hangs, crashes or touches a
// user's file, and what stands in the way is named once at the load when a save there stays
// undone, and once by each save it blocks.
TEST_F(SaveTransactionTest, DamagedOrForeignJournalsAndLockNamesLoseNothing)
{
    const QByteArray fa = "FA";
    const QByteArray tobrin = "M";
    const std::string hashFa = Sha256Hex("FA");
    const std::string hashTobrin = Sha256Hex("M");
    const std::string hashOther = Sha256Hex("other");
    // A journal of entries: target, prepared file, old copy, and the hashes of the last two.
    using JournalEntry = std::array<std::string, 5>;
    const auto journal = [](const std::vector<JournalEntry>& entries) {
        QByteArray text = "save-journal 2\n";
        for (const JournalEntry& entry : entries) {
            for (std::size_t i = 0; i < entry.size(); ++i) {
                const std::string field = i < 3 && !entry[i].empty() ? EscapeName(entry[i], HexCase::Upper) : entry[i];
                text += QByteArray::fromStdString(field.empty() ? "." : field) + (i + 1 < entry.size() ? ' ' : '\n');
            }
        }
        return text + "end " + QByteArray::number(static_cast<int>(entries.size())) + '\n';
    };
    const auto at = [this](const char* name) { return QFile::encodeName(Path(name)).toStdString(); };
    // Past the stand-in that refuses links to saves: made as another program would.
    const auto hardLink = [&](const char* from, const char* to) {
        return ::syscall(SYS_linkat, AT_FDCWD, at(from).c_str(), AT_FDCWD, at(to).c_str(), 0);
    };
    namespace fs = std::filesystem;
    enum class Stays { Yes, No };
    struct Case
    {
        const char* what;
        std::function<void()> setUp;
        const char* culprit; // the name standing in the way, or null
        int loadSays;        // the message of the load, 0 for none
        bool saves;          // a save goes through
        Stays culpritStays;
        int flockError = 0;
        int refusal = MessageId::SaveBlockedByFileInTheWay; // what a refused save says, naming culprit
    };
    const Case cases[] = {
        {"a prepared file named as a user file",
         [&] { Write(".save-journal", journal({{"tol_FA.xml", "tol_FA.xml", "", hashFa, ""}})); }, ".save-journal",
         MessageId::SaveBlockedByFileInTheWay, false, Stays::Yes},
        {"an old copy named as a user file",
         [&] { Write(".save-journal", journal({{"tol_FA.xml", "", "mpr_tobrin.xml", "", hashTobrin}})); }, ".save-journal",
         MessageId::SaveBlockedByFileInTheWay, false, Stays::Yes},
        {"a journal naming the lock as its target",
         [&] { Write(".save-journal", journal({{".lock", ".tmp-1-1", "", hashOther, ""}})); }, ".save-journal",
         MessageId::SaveBlockedByFileInTheWay, false, Stays::Yes},
        {"a journal naming no target",
         [&] { Write(".save-journal", journal({{"", ".tmp-1-1", "", hashOther, ""}})); }, ".save-journal",
         MessageId::SaveBlockedByFileInTheWay, false, Stays::Yes},
        {"a stale entry of a restored backup",
         [&] { Write(".save-journal", journal({{"tol_FA.xml", ".tmp-123-0", "", hashOther, ""}})); }, ".save-journal",
         0, true, Stays::No},
        {"a stale entry of an older journal", [&] { Write(".save-journal", "save-journal 1\ntol_FA%2Exml %2Etmp-123-0 .\nend 1\n"); },
         ".save-journal", MessageId::SaveBlockedByFileInTheWay, false, Stays::Yes},
        {"an old copy that is a link to a user file",
         [&] {
             fs::create_symlink("mpr_tobrin.xml", at(".old-1-1"));
             Write(".save-journal", journal({{"tol_FA.xml", "", ".old-1-1", "", hashTobrin}, {"tol_GONE.xml", "", ".old-1-1", "", hashTobrin}}));
         },
         ".old-1-1", 0, true, Stays::Yes},
        {"an old copy that is a hard link to a user file",
         [&] {
             ASSERT_EQ(hardLink("mpr_tobrin.xml", ".old-1-1"), 0);
             Write(".save-journal", journal({{"tol_FA.xml", "", ".old-1-1", "", hashTobrin}, {"tol_GONE.xml", "", ".old-1-1", "", hashTobrin}}));
         },
         ".old-1-1", 0, true, Stays::Yes},
        {"a prepared file that is a hard link to a user file",
         [&] {
             ASSERT_EQ(hardLink("mpr_tobrin.xml", ".tmp-1-5"), 0);
             Write(".save-journal", journal({{"tol_FA.xml", ".tmp-1-5", "", hashTobrin, ""}}));
         },
         ".tmp-1-5", 0, true, Stays::Yes},
        {"an old copy that holds something else",
         [&] {
             Write(".old-1-2", "something else");
             Write(".save-journal", journal({{"tol_FA.xml", ".tmp-1-3", ".old-1-2", hashFa, hashTobrin}}));
         },
         nullptr, 0, true, Stays::No},
        {"a huge journal", [&] {
             Write(".save-journal", "");
             fs::resize_file(at(".save-journal"), std::uintmax_t(900) << 20); // sparse: takes no room
         },
         ".save-journal", MessageId::SaveBlockedByFileInTheWay, false, Stays::Yes},
        {"a folder as the journal", [&] { fs::create_directory(at(".save-journal")); }, ".save-journal",
         MessageId::SaveBlockedByFileInTheWay, false, Stays::Yes},
        {"a FIFO as the journal", [&] { ASSERT_EQ(mkfifo(at(".save-journal").c_str(), 0600), 0); }, ".save-journal",
         MessageId::SaveBlockedByFileInTheWay, false, Stays::Yes},
        {"a link as the new journal", [&] { fs::create_symlink("tol_FA.xml", at(".save-journal-new")); },
         ".save-journal-new", 0, true, Stays::Yes},
        {"a folder as the new journal", [&] { fs::create_directory(at(".save-journal-new")); }, ".save-journal-new", 0,
         true, Stays::Yes},
        {"a FIFO as the lock", [&] { ASSERT_EQ(mkfifo(at(".lock").c_str(), 0600), 0); }, ".lock", 0, false, Stays::Yes},
        {"a folder as the lock", [&] { fs::create_directory(at(".lock")); }, ".lock", 0, false, Stays::Yes},
        {"a link as the lock", [&] { fs::create_symlink("tol_FA.xml", at(".lock")); }, ".lock", 0, false, Stays::Yes},
        {"a lock the system refuses (EIO)", [] {}, ".lock", 0, false, Stays::Yes, EIO, MessageId::SaveIoError},
        {"a lock the system refuses (EBADF)", [] {}, ".lock", 0, false, Stays::Yes, EBADF, MessageId::SaveIoError},
        {"a folder as the owner record without flock", [&] { fs::create_directory(at(".lock-owner")); }, ".lock-owner", 0,
         false, Stays::Yes, ENOLCK},
        {"a folder as the lock over a journal of a cut-off save",
         [&] {
             fs::create_directory(at(".lock"));
             Write(".old-1-4", fa);
             Write(".save-journal", journal({{"tol_FA.xml", "", ".old-1-4", "", hashFa}}));
         },
         ".lock", MessageId::SaveBlockedByFileInTheWay, false, Stays::Yes},
    };
    alarm(120); // a hang ends the run instead of stalling it
    const QString folder = m_dir.path();
    const std::string root = QFile::encodeName(folder).toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root);
        fs::create_directory(root);
        Write("tol_FA.xml", fa);
        Write("mpr_tobrin.xml", tobrin);
        c.setUp();
        const QString culprit = c.culprit ? Path(c.culprit) : QString();
        const QString said = CResourceModule::LoadString(MessageId::SaveBlockedByFileInTheWay).replace("%s", culprit);
        std::optional<CNoFileLocks> noFileLocks;
        if (c.flockError)
            noFileLocks.emplace(c.flockError);

        m_messages.messages.clear();
        CSaveTransaction::Recover(folder, 200, CSaveTransaction::Notice::Tell);
        if (c.loadSays) {
            ASSERT_EQ(m_messages.Ids(), std::vector<int>{c.loadSays});
            EXPECT_EQ(m_messages.messages[0].text, said);
        } else {
            EXPECT_EQ(m_messages.Ids(), std::vector<int>{});
        }

        m_messages.messages.clear();
        CSaveTransaction files;
        const bool saved = files.Write(Path("tol_NEW.xml"), "new", {}) && files.Commit();
        EXPECT_EQ(saved, c.saves);
        if (c.saves) {
            EXPECT_EQ(m_messages.Ids(), std::vector<int>{});
            EXPECT_EQ(ReadBytes(Path("tol_NEW.xml")), QByteArray("new"));
        } else {
            ASSERT_EQ(m_messages.Ids(), std::vector<int>{c.refusal});
            EXPECT_EQ(m_messages.messages[0].text, Text(c.refusal).replace("%s", culprit));
            EXPECT_FALSE(fs::exists(at("tol_NEW.xml")));
        }
        noFileLocks.reset();

        // Nothing of the user's is lost or turned into a link.
        EXPECT_EQ(ReadBytes(Path("tol_FA.xml")), fa);
        EXPECT_EQ(ReadBytes(Path("mpr_tobrin.xml")), tobrin);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(at("tol_FA.xml"))));
        EXPECT_FALSE(fs::exists(fs::symlink_status(at("tol_GONE.xml"))));
        if (c.culprit) {
            EXPECT_EQ(fs::exists(fs::symlink_status(QFile::encodeName(culprit).toStdString())), c.culpritStays == Stays::Yes);
        }
        if (HasFailure())
            break;
    }
    alarm(0);
}

// A failed save whose clean-up fails too (its prepared file cannot be written, nor removed) leaves
// that file without a journal: it belongs to a save that never counted, so the next save goes on
// without a word and it goes, also when it still cannot be removed then.
TEST_F(SaveTransactionTest, APreparedFileWhoseWriteAndRemovalFailBlocksNoLaterSave)
{
    const std::map<QString, QByteArray> before = {{"a.xml", "old a"}};
    const std::string folder = QFile::encodeName(m_dir.path()).toStdString();
    for (const bool removalKeepsFailing : {false, true}) {
        SCOPED_TRACE(removalKeepsFailing ? "its removal keeps failing" : "its removal failed once");
        SetFolder(before);
        m_messages.messages.clear();
        {
            const CFailingCall full(CFailingCall::Call::Write, ENOSPC, folder, ".tmp-*");
            const CFailingCall failing(CFailingCall::Call::Unlink, EIO, folder, ".tmp-*");
            CSaveTransaction files;
            EXPECT_FALSE(files.Write(Path("a.xml"), "new a", {}));
            EXPECT_FALSE(files.Commit());
        }
        ASSERT_EQ(m_messages.Ids(), std::vector<int>{MessageId::SaveDiskFull});
        EXPECT_EQ(m_messages.messages[0].text, Text(MessageId::SaveDiskFull).replace("%s", Path("a.xml")));
        auto left = Folder();
        ASSERT_EQ(left.size(), 2u); // a.xml and the prepared file, with no journal
        EXPECT_TRUE(std::next(left.begin())->first.startsWith(".tmp-") || left.begin()->first.startsWith(".tmp-"));

        m_messages.messages.clear();
        {
            std::optional<CFailingCall> failing;
            if (removalKeepsFailing)
                failing.emplace(CFailingCall::Call::Unlink, EIO, folder, ".tmp-*");
            EXPECT_NE(CSaveTransaction::Recover(m_dir.path(), 100, CSaveTransaction::Notice::Tell), nullptr);
            CSaveTransaction files;
            EXPECT_TRUE(files.Write(Path("a.xml"), "new a", {}) && files.Commit());
        }
        EXPECT_EQ(m_messages.Ids(), std::vector<int>{});
        EXPECT_EQ(ReadBytes(Path("a.xml")), QByteArray("new a"));
        EXPECT_NE(CSaveTransaction::Recover(m_dir.path()), nullptr);
        EXPECT_EQ(Folder(), (std::map<QString, QByteArray>{{"a.xml", "new a"}}));
    }
}

// Two users share "User" as a group folder (setgid, writable by all) with umask 002, so that each
// may change the other's profiles. A save of one killed at any point, even before it changed a
// file, is finished or undone by the other's start, which says nothing, and the other's save
// goes on: what a save makes can be read and removed by whoever may change the profiles. A lock
// file only the superuser may open is said as the permission it is.
TEST_F(SaveTransactionTest, TwoUsersOfAGroupFolderFinishOrUndoEachOthersCutOffSaves)
{
    // Users and a group no account has; becoming them takes the superuser.
    constexpr uid_t kFirst = 64101;
    constexpr uid_t kSecond = 64102;
    static constexpr gid_t kGroup = 64100;
    // Runs body as user in a forked child with the shared group and umask 002; the child's exit
    // status, or -1 when it was killed.
    const auto asUser = [](uid_t user, const std::function<int()>& body) {
        const pid_t pid = fork();
        if (pid == 0) {
            if (setgroups(1, &kGroup) != 0 || setgid(kGroup) != 0 || setuid(user) != 0 || getuid() != user)
                _exit(100);
            umask(002);
            _exit(body());
        }
        int status = 0;
        if (pid < 0 || waitpid(pid, &status, 0) != pid)
            return -2;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    if (asUser(kFirst, [] { return 0; }) != 0)
        GTEST_SKIP() << "this process cannot switch to another user and group (it needs CAP_SETUID and CAP_SETGID)";

    const std::string folder = QFile::encodeName(m_dir.path()).toStdString();
    ASSERT_EQ(chown(folder.c_str(), 0, kGroup), 0);
    ASSERT_EQ(chmod(folder.c_str(), 02777), 0);
    const std::map<QString, QByteArray> before = {{"a.xml", "old a"}, {"c.xml", "old c"}};
    const std::map<QString, QByteArray> after = {{"a.xml", "new a"}, {"b.xml", "new b"}};
    // Prepared a, prepared b, the journal, the three files, the save counting, the old copies going.
    constexpr int kPoints = 8;
    constexpr int kCounts = 7;
    for (const bool withFileLocks : {true, false}) {
        std::optional<CNoFileLocks> noFileLocks;
        if (!withFileLocks)
            noFileLocks.emplace(); // the first user's owner record is judged by the second
        for (int point = 0; point <= kPoints; ++point) {
            SCOPED_TRACE(std::string(withFileLocks ? "with flock" : "without flock") +
                         ", the first user's save killed at " + std::to_string(point));
            SetFolder(before);
            for (const auto& [name, bytes] : before) {
                const std::string path = QFile::encodeName(Path(name)).toStdString();
                ASSERT_EQ(chown(path.c_str(), kFirst, kGroup), 0);
                ASSERT_EQ(chmod(path.c_str(), 0664), 0);
            }
            const int first = asUser(kFirst, [&] {
                int step = 0;
                CSaveTransaction::SetFaultForTests([&](CSaveTransaction::Step at, const QString&) {
                    if (at != CSaveTransaction::Step::Restore && step++ == point)
                        raise(SIGKILL);
                    return false;
                });
                CSaveTransaction files;
                files.Write(Path("a.xml"), "new a", {});
                files.Write(Path("b.xml"), "new b", {});
                files.Remove(Path("c.xml"));
                return files.Commit() ? 0 : 1;
            });
            EXPECT_EQ(first, point < kPoints ? -1 : 0);
            // The second user's start, then its save.
            const int second = asUser(kSecond, [&] {
                m_messages.messages.clear();
                CSaveTransaction::Recover(m_dir.path(), 2000, CSaveTransaction::Notice::Tell);
                CSaveTransaction files;
                const bool saved = files.Write(Path("d.xml"), "second", {}) && files.Commit();
                return !m_messages.messages.empty() ? 2 + m_messages.messages[0].id : saved ? 0 : 1;
            });
            EXPECT_EQ(second, 0) << "1: the save failed; 2 + id: a message was said";
            std::map<QString, QByteArray> expected = point < kCounts ? before : after;
            expected["d.xml"] = "second";
            EXPECT_EQ(Folder(), expected);
            if (HasFailure())
                return;
        }
    }
    // A lock file left by a run as the superuser (sudo), which no one else may open: a save says
    // so, naming it, and changes nothing.
    const std::string lock = QFile::encodeName(Path(".lock")).toStdString();
    ASSERT_EQ(chown(lock.c_str(), 0, 0), 0);
    ASSERT_EQ(chmod(lock.c_str(), 0600), 0);
    const auto saved = Folder();
    EXPECT_EQ(asUser(kSecond, [&] {
                  m_messages.messages.clear();
                  CSaveTransaction files;
                  const bool refused = !files.Write(Path("e.xml"), "e", {}) && !files.Commit();
                  return refused && m_messages.Ids() == std::vector<int>{MessageId::SaveNotPermitted} &&
                                 m_messages.messages[0].text ==
                                     Text(MessageId::SaveNotPermitted).replace("%s", Path(".lock"))
                             ? 0
                             : 1;
              }),
              0);
    EXPECT_EQ(Folder(), saved);
}

// Each failure of a save or a start is said by its real cause, naming the file or folder it
// concerns, in both languages: a read-back of the prepared file that the system fails, a lock file
// the system does not let be opened, a folder that is missing (a link to nothing) at a save or
// something other than a folder at the start, hidden old copies no journal accounts for, and a copy
// holding the folder from another container or sandbox of this computer.
TEST_F(SaveTransactionTest, EachFailureIsSaidByItsCauseInBothLanguages)
{
    namespace fs = std::filesystem;
    const QString folder = m_dir.path();
    const std::string root = QFile::encodeName(folder).toStdString();
    const QString user = folder + "/User";
    const std::string userPath = QFile::encodeName(user).toStdString();
    const auto save = [&](const QString& path) {
        CSaveTransaction files;
        return files.Write(path, "new", {}) && files.Commit();
    };
    // A save of a.xml whose read-back, as the profile readers read, fails at call with error.
    const auto readBackFailing = [&](CFailingCall::Call call, int error) {
        return [this, call, error, &root] {
            CSaveTransaction files;
            EXPECT_FALSE(files.Write(Path("a.xml"), "<x/>", [&](const QString& prepared) {
                const CFailingCall failing(call, error, root, ".tmp-*");
                QDomDocument document;
                return LoadProfileDocument(prepared, QStringLiteral("x"), 1, document);
            }));
            EXPECT_FALSE(files.Commit());
        };
    };
    struct Case
    {
        const char* what;
        std::function<void()> act; // on a folder holding a.xml
        int id;
        QString first;
        QString second; // null for a message of one value
    };
    const Case cases[] = {
        {"the read-back fails with an I/O error", readBackFailing(CFailingCall::Call::Read, EIO),
         MessageId::SaveIoError, Path("a.xml"), {}},
        {"the read-back is refused", readBackFailing(CFailingCall::Call::Open, EACCES), MessageId::SaveNotPermitted,
         Path("a.xml"), {}},
        {"the read-back finds the disk full", readBackFailing(CFailingCall::Call::Read, ENOSPC),
         MessageId::SaveDiskFull, Path("a.xml"), {}},
        {"the lock file may not be opened",
         [&] {
             const CFailingCall failing(CFailingCall::Call::Open, EACCES, root, ".lock");
             EXPECT_FALSE(save(Path("a.xml")));
         },
         MessageId::SaveNotPermitted, Path(".lock"), {}},
        {"the lock file fails to open",
         [&] {
             const CFailingCall failing(CFailingCall::Call::Open, EIO, root, ".lock");
             EXPECT_FALSE(save(Path("a.xml")));
         },
         MessageId::SaveIoError, Path(".lock"), {}},
        {"the folder is a link to nothing",
         [&] {
             fs::create_symlink(root + "/gone", userPath);
             EXPECT_FALSE(save(user + "/a.xml"));
         },
         MessageId::SaveFolderMissing, user, {}},
        {"a file stands in place of the folder at the start",
         [&] {
             Write("User", "notes");
             CSaveTransaction::Recover(user, 100, CSaveTransaction::Notice::Tell);
         },
         MessageId::NotAFolder, user, {}},
        {"a FIFO stands in place of the folder at the start",
         [&] {
             ASSERT_EQ(mkfifo(userPath.c_str(), 0600), 0);
             CSaveTransaction::Recover(user, 100, CSaveTransaction::Notice::Tell);
         },
         MessageId::NotAFolder, user, {}},
        {"hidden old copies no journal accounts for",
         [&] {
             Write(".old-1-1", "old a");
             CSaveTransaction::Recover(folder, 100, CSaveTransaction::Notice::Tell);
         },
         MessageId::LeftoversKept, folder, ".old-1-1"},
    };
    for (const int language : {1033, 1041}) {
        ASSERT_TRUE(CResourceModule::Load(BuildBinDir() + QStringLiteral("/%1.dll").arg(language)));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " in " + std::to_string(language));
            SetFolder({{"a.xml", "old"}});
            m_messages.messages.clear();
            c.act();
            ASSERT_EQ(m_messages.Ids(), std::vector<int>{c.id});
            const QString text = Text(c.id);
            EXPECT_EQ(m_messages.messages[0].text,
                      c.second.isNull() ? QString(text).replace("%s", c.first) : text.arg(c.first, c.second));
            if (c.id == MessageId::LeftoversKept) { // a file manager does not show them
                EXPECT_TRUE(text.contains(language == 1033 ? QStringLiteral("hidden") : QStringLiteral("隠しファイル")));
            }
            fs::remove(userPath);
            fs::remove(root + "/.old-1-1");
        }

        // A copy in another container or sandbox of this computer holds the folder: it is named as
        // one, with its process as that namespace numbers it.
        const CNoFileLocks noFileLocks;
        std::string live;
        {
            const CFolderLock lock(root);
            std::ifstream in(root + "/.lock-owner");
            std::getline(in, live);
        }
        std::vector<std::string> fields;
        std::istringstream split(live);
        for (std::string field; split >> field;)
            fields.push_back(field);
        ASSERT_EQ(fields.size(), 11u) << live;
        fields[5] = "4-4026599999"; // another PID namespace of this boot
        fields[7] = "1";            // its first process
        {
            std::ofstream out(root + "/.lock-owner");
            for (std::size_t i = 0; i < fields.size(); ++i)
                out << fields[i] << (i + 1 < fields.size() ? ' ' : '\n');
        }
        std::string host;
        ASSERT_TRUE(UnescapeName(fields[2], host));
        m_messages.messages.clear();
        CSaveTransaction::Recover(folder, 50, CSaveTransaction::Notice::Tell);
        ASSERT_EQ(m_messages.Ids(), std::vector<int>{MessageId::FolderInUse});
        const QStringList parts = Text(MessageId::FolderInUse).split(QLatin1Char('|'));
        ASSERT_EQ(parts.size(), 5);
        const QString file = Path(".lock-owner");
        EXPECT_EQ(m_messages.messages[0].text,
                  parts[4].arg(file, QString::fromStdString(host), "1") + "\n\n" + parts[2].arg(file));
        fs::remove(root + "/.lock-owner");
    }
    ASSERT_TRUE(CResourceModule::Load(BuildBinDir() + QStringLiteral("/1033.dll")));
}

} // namespace
