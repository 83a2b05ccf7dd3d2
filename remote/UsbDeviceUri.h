#pragma once

#include <string>

// What a print queue's usb: device URI says about its machine, as the scheduler's USB backend writes
// it: "usb://<make>/<model>?serial=<serial>&interface=<n>", every part percent-encoded.
struct UsbDeviceUri
{
    std::string make;         // the device's manufacturer
    std::string model;        // the device's product
    std::string serial;       // empty when the URI names none
    int interfaceNumber = -1; // the printer-class interface; -1 when the URI names none
};

// Splits a usb: URI into its parts. False for any other scheme, a URI without make or model, a bad
// or repeated parameter, or an escape that is malformed or decodes to a control character.
bool ParseUsbDeviceUri(const std::string& uri, UsbDeviceUri& result);

// True when the URI's make and model name a device with these USB manufacturer and product strings.
// Letter case is ignored, and the model may leave out the make that begins the product string,
// as the backend shortens it ("Mevorn Halvo" -> "Halvo").
bool NamesMakeAndModel(const UsbDeviceUri& uri, const std::string& manufacturer, const std::string& product);
