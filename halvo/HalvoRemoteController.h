#pragma once

#include "remote/USBMillingRemoteController.h"

// The Halvo library's one controller: the USB milling controller of the Halvo printers, whose
// simulator machine is named after the driver too.
class CHalvoRemoteController final : public CUSBMillingRemoteController
{
public:
    static constexpr char DRIVER_NAME[] = "Mevorn Halvo";

    CHalvoRemoteController() : CUSBMillingRemoteController(DRIVER_NAME) {}
    ~CHalvoRemoteController() override = default;
};
