/*
 * Checks which private folder runtime_folder::Resolve chooses, the one inside the session folder
 * or the per-user one under tmp, and what it refuses. Both parents are built in a fresh root and
 * passed as arguments, so the user's real folders play no part. Tests change modes or plant
 * entries there, then look at the returned path and at what was created. A separate test checks
 * the system clock with a real sleep.
 */
#include "platform/Clock.h"
#include "platform/RuntimeFolder.h"
#include "tests/platform/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class RuntimeFolderTest : public CTempFolderTest
{
protected:
    void SetUp() override
    {
        CTempFolderTest::SetUp();
        if (HasFatalFailure())
            return;
        session = root + "/session";
        tmp = root + "/tmp";
        // The effective user id is part of the name, because users share tmp.
        fallback = tmp + "/dravik-" + std::to_string(geteuid());
        ASSERT_EQ(mkdir(session.c_str(), 0700), 0);
        ASSERT_EQ(mkdir(tmp.c_str(), 01777), 0);
    }
    static mode_t Mode(const std::string& path)
    {
        // lstat reports on a link itself and not on its target. A missing path gives 0, which
        // matches no expected mode.
        struct stat st{};
        return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }

    std::string session, tmp, fallback;
};

TEST_F(RuntimeFolderTest, UsesThePrivateSessionFolder)
{
    std::string folder;
    ASSERT_TRUE(runtime_folder::Resolve(session.c_str(), tmp, folder));
    EXPECT_EQ(folder, session + "/dravik");
    EXPECT_EQ(Mode(folder), 0700u);
    ASSERT_TRUE(runtime_folder::Resolve(session.c_str(), tmp, folder)); // found again as it was left
    EXPECT_EQ(folder, session + "/dravik");
    EXPECT_FALSE(fs::exists(fallback));
}

TEST_F(RuntimeFolderTest, FallsBackToAPrivateFolderUnderTmp)
{
    // Mode 0755 lets others look in, so even an absolute, existing session folder is passed over.
    ASSERT_EQ(chmod(session.c_str(), 0755), 0);
    const std::string relative = "run/user";
    // Covers unset, empty, relative and too open. The first round creates the fallback and the
    // later ones must accept it as it stands.
    for (const char* xdg : {static_cast<const char*>(nullptr), "", relative.c_str(), session.c_str()}) {
        SCOPED_TRACE(xdg ? xdg : "(unset)");
        std::string folder;
        ASSERT_TRUE(runtime_folder::Resolve(xdg, tmp, folder));
        EXPECT_EQ(folder, fallback);
        EXPECT_EQ(Mode(folder), 0700u);
    }
    EXPECT_FALSE(fs::exists(session + "/dravik"));
}

TEST_F(RuntimeFolderTest, RefusesAFolderSomeoneElseCouldHaveMade)
{
    const std::string elsewhere = root + "/elsewhere";
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);

    struct Case
    {
        const char* what;
        std::function<void()> plant;
    };
    const std::vector<Case> cases = {
        {"open to others", [&] { mkdir(fallback.c_str(), 0755); }},
        {"link to a private folder", [&] { fs::create_directory_symlink(elsewhere, fallback); }},
        {"a file", [&] { fclose(fopen(fallback.c_str(), "w")); }},
        {"another user's", [&] {
             mkdir(fallback.c_str(), 0700);
             // Without root the chown fails; removing the folder tells the loop to skip this case.
             if (chown(fallback.c_str(), 4321, 4321) != 0)
                 fs::remove(fallback);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.plant();
        // symlink_status does not follow a planted link, so the link itself counts as existing.
        if (!fs::exists(fs::symlink_status(fallback)))
            continue; // chown needs root
        // The starting text proves that a refusal clears the result.
        std::string folder = "unchanged";
        EXPECT_FALSE(runtime_folder::Resolve(nullptr, tmp, folder));
        EXPECT_TRUE(folder.empty());
        EXPECT_FALSE(runtime_folder::EnsurePrivateFolder(fallback));
        // Removes a link but not its target, and frees the path for the next case.
        fs::remove(fallback);
    }
    EXPECT_FALSE(runtime_folder::EnsurePrivateFolder("relative"));
    // Only the last folder of a path may be created; a missing parent is an error.
    EXPECT_FALSE(runtime_folder::EnsurePrivateFolder(root + "/missing/parent"));
}

TEST(SystemClockTest, SleepsAtLeastTheAskedTime)
{
    IClock& clock = SystemClock();
    const std::uint64_t before = clock.NowMs();
    clock.SleepMs(30);
    const std::uint64_t after = clock.NowMs();
    EXPECT_GE(after - before, 30u);
}

} // namespace
