/*
 * Holds the control libraries' interfaces to their binary shape and checks the helpers that hand
 * text across it. The static_asserts judge the shape while compiling, so a broken interface stops
 * the build before a test can run. The run-time tests check what the copy functions return and
 * what they leave in the caller's buffer, and pin the version texts.
 */
#include "abi/HalvoControlAPI.h"
#include "abi/RemoteConnectAPI.h"
#include "abi/RemoteControlAPI.h"
#include "abi/TextBuffer.h"
#include "abi/VeskoControlAPI.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>

namespace {

// An interface object is its table of operations and nothing else, and a host can never delete it.
template <class Interface> constexpr bool IsPureInterface()
{
    // The size of one pointer leaves room for the table pointer alone, so a data member added to
    // an interface fails here. Not destructible means that code outside the class cannot call the
    // destructor.
    return std::is_abstract_v<Interface> && std::is_polymorphic_v<Interface> && sizeof(Interface) == sizeof(void*) &&
           !std::is_destructible_v<Interface>;
}
static_assert(IsPureInterface<IRemoteConnectAPI>());
static_assert(IsPureInterface<IRemoteControlAPI>());
static_assert(IsPureInterface<IHalvoControlAPI>());
static_assert(IsPureInterface<IVeskoControlAPI>());
static_assert(std::is_standard_layout_v<DeviceRecord0327> && std::is_trivial_v<DeviceRecord0327>);

TEST(TextBufferTest, SizeQueryShortBufferAndCopy)
{
    struct Case
    {
        const char* text;
        bool nullBuffer;
        int len;
        int expected;
        const char* buffer; // the buffer's text afterwards
    };
    // The result counts the closing NUL: "AB" needs 3, so a length of 2 gives -1 and 3 succeeds. A
    // null buffer asks for the size, whatever the length says, even -5.
    const Case cases[] = {
        {"", true, 0, 1, "untouched"},      {"AB", true, 0, 3, "untouched"},  {"AB", true, -5, 3, "untouched"},
        {"AB", false, 2, -1, "untouched"},  {"AB", false, -1, -1, "untouched"}, {"AB", false, 0, -1, "untouched"},
        {"AB", false, 3, 3, "AB"},          {"AB", false, 10, 3, "AB"},       {"", false, 1, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " len " + std::to_string(c.len));
        char buffer[16];
        std::strcpy(buffer, "untouched");
        EXPECT_EQ(CopyTextToBuffer(c.text, c.nullBuffer ? nullptr : buffer, c.len), c.expected);
        EXPECT_STREQ(buffer, c.buffer);
    }
}

TEST(TextBufferTest, FailedTextLeavesTheBufferAlone)
{
    char buffer[16] = "untouched";
    EXPECT_EQ(CopyTextResult(false, "AB", buffer, sizeof buffer), -1);
    EXPECT_EQ(CopyTextResult(false, "AB", nullptr, 0), -1);
    EXPECT_STREQ(buffer, "untouched");
    EXPECT_EQ(CopyTextResult(true, "AB", buffer, sizeof buffer), 3);
    EXPECT_STREQ(buffer, "AB");
}

TEST(TextBufferTest, CopiesExactlyTheTextAndItsNul)
{
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    ASSERT_EQ(CopyTextToBuffer("abc", buffer, 4), 4);
    // The fifth byte must still be the filler 'x', which shows that nothing is written past the
    // NUL.
    EXPECT_EQ(std::string(buffer, 5), std::string("abc\0x", 5));
}

TEST(InterfaceVersionTest, VersionTexts)
{
    EXPECT_STREQ(REMOTE_API_VERSION, "V100");
    EXPECT_STREQ(HALVO_API_VERSION, "V051");
    EXPECT_STREQ(VESKO_API_VERSION, "V100");
}

} // namespace
