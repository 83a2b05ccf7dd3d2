#include "remote/UsbDevicePath.h"
#include "remote/UsbDeviceUri.h"

#include <gtest/gtest.h>

namespace {

struct UriCase
{
    const char* uri;
    const char* make;
    const char* model;
    const char* serial;
    // -1 means the URI gives no interface, which keeps it apart from the valid interface=0 in the
    // last case.
    int interfaceNumber;
};

TEST(UsbDeviceUri, ReadsMakeModelSerialAndInterface)
{
    // Options are split before decoding, so A%2FB%26C yields A/B&C instead of ending at the
    // ampersand. Only the first slash parts make from model, so Halvo/Mk%202 becomes "Halvo/Mk 2".
    const UriCase cases[] = {
        {"usb://Mevorn/Halvo?serial=HV0001", "Mevorn", "Halvo", "HV0001", -1},
        {"USB://Mevorn/Halvo%20Pro?serial=A%2FB%26C&interface=1", "Mevorn", "Halvo Pro", "A/B&C", 1},
        {"usb://Mevorn/Halvo/Mk%202", "Mevorn", "Halvo/Mk 2", "", -1},
        {"usb://Mevorn%20Corp/Vesko?interface=0&serial=V%c3%a91&location=1a", "Mevorn Corp", "Vesko", "V\xc3\xa9" "1", 0},
    };
    for (const UriCase& c : cases) {
        UsbDeviceUri uri;
        ASSERT_TRUE(ParseUsbDeviceUri(c.uri, uri)) << c.uri;
        EXPECT_EQ(uri.make, c.make) << c.uri;
        EXPECT_EQ(uri.model, c.model) << c.uri;
        EXPECT_EQ(uri.serial, c.serial) << c.uri;
        EXPECT_EQ(uri.interfaceNumber, c.interfaceNumber) << c.uri;
    }
}

TEST(UsbDeviceUri, RefusesOtherSchemesAndMalformedText)
{
    // A repeated option is refused even when both values agree, and so are escapes that decode to
    // a NUL or a newline.
    const char* const refused[] = {
        "", "file:/dev/null", "capture:/tmp/x", "usb:/dev/usb/lp0", "usbx://Mevorn/Halvo", "usb://Mevorn",
        "usb:///Halvo", "usb://Mevorn/", "usb://Mevorn/Halvo?serial=%4", "usb://Mevorn/Halvo?serial=%zz1",
        "usb://Mevorn/Halvo?serial=A%00B", "usb://Mevorn%0A/Halvo", "usb://Mevorn/Hal\tvo",
        "usb://Mevorn/Halvo?serial=A&serial=B", "usb://Mevorn/Halvo?serial=", "usb://Mevorn/Halvo?serial",
        "usb://Mevorn/Halvo?interface=x", "usb://Mevorn/Halvo?interface=256", "usb://Mevorn/Halvo?interface=-1",
        "usb://Mevorn/Halvo?interface=1&interface=1", "usb://Mevorn/Halvo?serial=A#B",
    };
    for (const char* text : refused) {
        UsbDeviceUri uri;
        uri.make = "kept";
        EXPECT_FALSE(ParseUsbDeviceUri(text, uri)) << text;
        EXPECT_EQ(uri.make, "kept") << text;
    }
}

TEST(UsbDeviceUri, MakeAndModelNameTheDeviceStrings)
{
    UsbDeviceUri uri;
    // Case is ignored, and the model string may start with the make only if a space follows it.
    ASSERT_TRUE(ParseUsbDeviceUri("usb://MEVORN/halvo", uri));
    EXPECT_TRUE(NamesMakeAndModel(uri, "Mevorn", "Halvo"));
    EXPECT_TRUE(NamesMakeAndModel(uri, "Mevorn", "Mevorn Halvo"));
    EXPECT_FALSE(NamesMakeAndModel(uri, "Mevorn", "Halvo2"));
    EXPECT_FALSE(NamesMakeAndModel(uri, "Mevorn", "MevornHalvo"));
    EXPECT_FALSE(NamesMakeAndModel(uri, "Mevorn", "Other Halvo"));
    EXPECT_FALSE(NamesMakeAndModel(uri, "Mevorn Corp", "Halvo"));
    EXPECT_FALSE(NamesMakeAndModel(uri, "", ""));
}

TEST(UsbDevicePath, TextRoundTripsAndRefusesMalformed)
{
    // The serial comes last, so the colon in HV:0001 belongs to it. The second path has an empty
    // serial.
    const UsbDevicePath paths[] = {{1, 5, 0, 0x0b4d, 0x1100, "HV:0001"}, {255, 127, 3, 0xffff, 0, ""}};
    for (const UsbDevicePath& path : paths) {
        UsbDevicePath back;
        ASSERT_TRUE(ParseDevicePath(FormatDevicePath(path), back)) << FormatDevicePath(path);
        EXPECT_EQ(back, path);
    }
    EXPECT_EQ(FormatDevicePath(paths[0]), "1:5:0:0b4d:1100:HV:0001");

    // The first text lacks the final colon, which is required even before an empty serial.
    for (const char* text : {"", "1:5:0:0b4d:1100", "0:5:0:0b4d:1100:", "1:128:0:0b4d:1100:", "1:5:256:0b4d:1100:",
                             "1:5:0:10000:1100:", "1:5:0:0b4g:1100:", "1:5::0b4d:1100:", " 1:5:0:0b4d:1100:"}) {
        UsbDevicePath path;
        path.serial = "kept";
        EXPECT_FALSE(ParseDevicePath(text, path)) << text;
        EXPECT_EQ(path.serial, "kept") << text;
    }
}

} // namespace
