#include "app/forms/PortText.h"

#include <gtest/gtest.h>

namespace {

TEST(PortText, UserInformationIsNeverShown)
{
    const struct
    {
        const char* port;
        const char* shown;
    } cases[] = {
        {"usb://user:secret@Mevorn/Halvo?serial=1", "usb://Mevorn/Halvo?serial=1"},
        {"ipp://a@b:pw@host:631/printers/x", "ipp://host:631/printers/x"},
        {"socket://user@10.0.0.2", "socket://10.0.0.2"},
        // An @ past the host is part of the path or query, not user information.
        {"usb://Mevorn/Halvo?serial=A@1", "usb://Mevorn/Halvo?serial=A@1"},
        {"file:///dev/null", "file:///dev/null"},
        {"FILE:", "FILE:"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DisplayablePort(QString::fromLatin1(c.port)), QString::fromLatin1(c.shown)) << c.port;
}

} // namespace
