#pragma once

#include "remote/USBMillingRemoteController.h"

// The Vesko library's one controller: the USB milling controller of the Vesko printers, whose
// simulator machine is named after the driver too. The Vesko machine's own requests are those of
// vesko/VeskoRequests.h.
class CVeskoRemoteController final : public CUSBMillingRemoteController
{
public:
    static constexpr char DRIVER_NAME[] = "Mevorn Vesko";

    CVeskoRemoteController() : CUSBMillingRemoteController(DRIVER_NAME) {}
    ~CVeskoRemoteController() override = default;
};
