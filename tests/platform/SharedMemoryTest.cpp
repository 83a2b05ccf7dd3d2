/*
 * Checks the SHA-256 helper, the mapping from free-form names to POSIX object names, and shared
 * memory blocks between processes. A creator makes a block under a name, readers open it by that
 * name with a minimum size, and the creator's Close takes the name away again. Objects planted
 * directly with shm_open show which owners, modes and sizes are refused. The fixture supplies a
 * name prefix and the helpers that fork and join children.
 */
#include "platform/NamedEvent.h"
#include "platform/SharedMemory.h"
#include "platform/Sha256.h"
#include "tests/platform/IpcFixture.h"

#include <sys/stat.h>

#include <climits>
#include <cstring>
#include <set>
#include <vector>

namespace {

using ipc::CSharedMemory;
using ipc::IpcStatus;
using ipc::ObjectKind;

using SharedNameTest = CIpcTest;
using SharedMemoryTest = CIpcTest;

// Padding needs at least 9 bytes, so 0 and 3 bytes fit in one 64-byte block, while 56 + 9 = 65
// takes a second one.
TEST(Sha256, KnownDigests)
{
    EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // 56 bytes: the length no longer fits in the first block.
    EXPECT_EQ(Sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST_F(SharedNameTest, PrefixIsOneFileNameWord)
{
    // The 65-letter prefix is one over the limit, as the 64-letter one below is accepted.
    for (const std::string& bad : std::vector<std::string>{"", "a/b", "a.b", "a b", "a%b", std::string(65, 'p')})
        EXPECT_FALSE(ipc::SetNamePrefix(bad)) << bad;
    // Refused prefixes must leave the current one in force.
    EXPECT_EQ(ipc::NamePrefix(), m_prefix);
    EXPECT_TRUE(ipc::SetNamePrefix(std::string(64, 'p')));
    // Puts the fixture's prefix back after the long one.
    EXPECT_TRUE(ipc::SetNamePrefix(m_prefix));
}

TEST_F(SharedNameTest, AnyNameGivesItsOwnValidObject)
{
    // Several names differ in one place only: after a NUL byte, in the last of 300 characters, or
    // in the case of an escape. Cutting at the NUL, shortening or folding case would merge them.
    const std::vector<std::string> names = {
        "IPC Memory for Mevorn Halvo",
        "",
        ".",
        "..",
        "/",
        "a/b",
        "a%2Fb",
        "a%2fb",
        "a_2Fb",
        "a~b",
        "line\nfeed\t",
        std::string("nul\0inside", 10),
        std::string("nul\0insidf", 10),
        "\xC3\x9Cml\xC3\xA4ut \xE6\x89\x93\xE5\x8D\xB0",
        "\xFF\xFE\x80",
        std::string(300, 'x'),
        std::string(299, 'x') + "y",
        std::string(200, '/'),
        std::string(200, '/') + "a",
        std::string(85, 'x') + std::string(200, '%'),
    };
    std::set<std::string> posixNames;
    for (const std::string& name : names) {
        const std::string posix = ipc::PosixName(ObjectKind::Memory, name);
        ASSERT_FALSE(posix.empty());
        EXPECT_EQ(posix[0], '/');
        EXPECT_EQ(posix.find('/', 1), std::string::npos) << posix;
        EXPECT_EQ(posix.find('\0'), std::string::npos) << posix;
        // The leading slash is not part of the file name, so it does not count toward NAME_MAX.
        EXPECT_LE(posix.size() - 1, std::size_t(NAME_MAX)) << posix;
        EXPECT_EQ(posix, ipc::PosixName(ObjectKind::Memory, name));
        // An event and a block of the same name must not meet in one object.
        EXPECT_NE(posix, ipc::PosixName(ObjectKind::Event, name));
        posixNames.insert(posix);
    }
    // Any two names that shared an object would make the set smaller than the list.
    EXPECT_EQ(posixNames.size(), names.size());

    // The system takes every one, and each is a block of its own.
    std::vector<CSharedMemory> blocks(names.size());
    // All blocks stay open together and each gets its own byte, i + 1. If two names shared a
    // block, the later write would show up in the earlier one's check.
    for (std::size_t i = 0; i < names.size(); ++i) {
        ASSERT_EQ(blocks[i].Create(names[i], 16), IpcStatus::Ok) << i;
        static_cast<unsigned char*>(blocks[i].Data())[0] = static_cast<unsigned char>(i + 1);
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        CSharedMemory reader;
        ASSERT_EQ(reader.Open(names[i], 16), IpcStatus::Ok) << i;
        EXPECT_EQ(static_cast<unsigned char*>(reader.Data())[0], i + 1) << i;
    }
}

TEST_F(SharedMemoryTest, BlockIsSharedWithAnotherProcessOfTheUser)
{
    const std::string name = "IPC Memory for Halvo1";
    CSharedMemory block;
    ASSERT_EQ(block.Create(name, 4096), IpcStatus::Ok);
    ASSERT_EQ(block.Size(), 4096u);
    // The 8 bytes are the seven letters and the closing NUL that the child's strcmp needs.
    std::memcpy(block.Data(), "request", 8);

    struct stat st = {};
    // Linux shows POSIX shared memory as files under /dev/shm, which lets the test read the mode
    // and owner.
    ASSERT_EQ(stat(("/dev/shm" + ipc::PosixName(ObjectKind::Memory, name)).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_uid, geteuid());

    const pid_t child = Spawn([&] {
        CSharedMemory tooLarge;
        // One byte more than the block has is refused, and the handle stays closed.
        if (tooLarge.Open(name, 4097) != IpcStatus::TooSmall || tooLarge.IsOpen())
            return 1;
        CSharedMemory peer;
        // The size passed to Open is a minimum: asking for 100 still maps all 4096 bytes.
        if (peer.Open(name, 100) != IpcStatus::Ok || peer.Size() != 4096)
            return 2;
        char* data = static_cast<char*>(peer.Data());
        if (std::strcmp(data, "request") != 0 || data[4095] != 0)
            return 3;
        // Writes bytes 4088 to 4094, near the end of the block, to show that the mapping reaches
        // that far.
        std::memcpy(data + 4088, "answer", 7);
        return 0;
    });
    ASSERT_EQ(Join(child), 0);
    EXPECT_STREQ(static_cast<char*>(block.Data()) + 4088, "answer");

    // The creator's Close removes the name, so later readers find nothing.
    block.Close();
    EXPECT_FALSE(block.IsOpen());
    CSharedMemory late;
    EXPECT_EQ(late.Open(name, 1), IpcStatus::NotFound);
}

TEST_F(SharedMemoryTest, ObjectsThatAreNotTheUsersAloneOrNotReadyAreRefused)
{
    struct Case
    {
        const char* label;
        ObjectKind kind;
        mode_t mode;
        bool otherOwner;
        off_t size;
        IpcStatus expected;
    };
    // Refusals over mode or owner use 64 bytes, so size cannot be their cause; the unsized block
    // has the right mode and owner for the same reason.
    const Case cases[] = {
        {"block not sized yet", ObjectKind::Memory, 0600, false, 0, IpcStatus::TooSmall},
        {"block others may read", ObjectKind::Memory, 0644, false, 64, IpcStatus::NotOwned},
        {"block others may write", ObjectKind::Memory, 0602, false, 64, IpcStatus::NotOwned},
        {"block of another user", ObjectKind::Memory, 0600, true, 64, IpcStatus::NotOwned},
        {"event others may write", ObjectKind::Event, 0666, false, 64, IpcStatus::NotOwned},
        {"event of another user", ObjectKind::Event, 0600, true, 64, IpcStatus::NotOwned},
    };
    for (const Case& c : cases) {
        if (c.otherOwner && geteuid() != 0)
            continue; // only root can give an object to another user
        const std::string name = c.label;
        const int fd = shm_open(ipc::PosixName(c.kind, name).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0) << c.label;
        // The mode is set separately because the umask can strip bits from the one given to
        // shm_open.
        EXPECT_EQ(fchmod(fd, c.mode), 0);
        EXPECT_EQ(ftruncate(fd, c.size), 0);
        if (c.otherOwner) {
            EXPECT_EQ(fchown(fd, 65534, 65534), 0);
        }
        close(fd);
        if (c.kind == ObjectKind::Memory) {
            CSharedMemory block;
            EXPECT_EQ(block.Open(name, 1), c.expected) << c.label;
            EXPECT_FALSE(block.IsOpen()) << c.label;
        } else {
            ipc::CNamedEvent event;
            EXPECT_EQ(event.CreateOrOpen(name), c.expected) << c.label;
            // A refused event must not stay usable through its handle.
            EXPECT_FALSE(event.Set()) << c.label;
        }
    }
    CSharedMemory missing;
    EXPECT_EQ(missing.Open("IPC Memory for nobody", 1), IpcStatus::NotFound);
    // A block without bytes cannot be created.
    EXPECT_EQ(missing.Create("zero", 0), IpcStatus::Failed);
}

TEST_F(SharedMemoryTest, CreatorReplacesAStaleBlockAndRemovesOnlyItsOwnName)
{
    const std::string name = "IPC Memory for Halvo1";
    // A creator that dies without closing leaves its block behind.
    ASSERT_EQ(Join(Spawn([&] {
                  CSharedMemory block;
                  if (block.Create(name, 128) != IpcStatus::Ok)
                      return 1;
                  std::memset(block.Data(), 0xAA, 128);
                  // Leaves without running the block's destructor, which would otherwise remove
                  // the name.
                  _exit(0);
              })),
              0);
    // Opened before the replacement, so it stays mapped to the old block.
    CSharedMemory staleReader;
    ASSERT_EQ(staleReader.Open(name, 1), IpcStatus::Ok);

    CSharedMemory first;
    ASSERT_EQ(first.Create(name, 64), IpcStatus::Ok);
    EXPECT_EQ(static_cast<unsigned char*>(first.Data())[0], 0);
    // The old bytes survive for the old reader while the new block starts zeroed, so Create makes
    // a new object and does not clear or resize the old one.
    EXPECT_EQ(static_cast<unsigned char*>(staleReader.Data())[127], 0xAA);

    CSharedMemory second;
    ASSERT_EQ(second.Create(name, 32), IpcStatus::Ok);
    // The name now belongs to `second`; if this Close removed it, the reader below would find
    // nothing.
    first.Close();
    CSharedMemory reader;
    ASSERT_EQ(reader.Open(name, 1), IpcStatus::Ok);
    EXPECT_EQ(reader.Size(), 32u);

    // The move hands over the duty to remove the name as well: `second` is closed, and closing
    // `moved` takes the name away.
    CSharedMemory moved = std::move(second);
    EXPECT_FALSE(second.IsOpen());
    EXPECT_TRUE(moved.IsOpen());
    moved.Close();
    EXPECT_EQ(reader.Open(name, 1), IpcStatus::NotFound);
}

} // namespace
