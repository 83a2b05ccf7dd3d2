#pragma once

#include "remote/UsbDevicePath.h"
#include "remote/UsbDeviceUri.h"

#include <string>

// Where the kernel lists the USB devices, one folder per device and per interface.
inline constexpr char SYSFS_USB_DEVICES[] = "/sys/bus/usb/devices";

// The driver name and the device URI (its port) of a print queue; false when the queue cannot be read.
bool GetPrinterPortAndDriver(const char* printerName, std::string& driverName, std::string& portName);

// The one device under sysfsRoot that the URI names and that has a printer-class interface (the
// URI's interface when it names one, else the lowest-numbered). False when no device fits, and also
// when several do: a job must never reach the wrong machine.
bool FindUsbDevice(const std::string& sysfsRoot, const UsbDeviceUri& uri, UsbDevicePath& path);

// The device path (FormatDevicePath) of the machine behind a print queue: the queue's usb: device URI
// matched against the USB devices under sysfsRoot. Reads only, keeps nothing; false when the queue, its
// URI or its device is not found. devicePath is written only on success.
bool FindDevicePath(const char* printerName, std::string& devicePath, const std::string& sysfsRoot = SYSFS_USB_DEVICES);
