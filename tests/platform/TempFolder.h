#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// A fixture with a fresh folder under /tmp, removed with everything in it after the test.
class CTempFolderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/dravik-platform-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    std::string root;
};
