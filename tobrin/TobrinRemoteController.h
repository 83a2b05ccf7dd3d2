/*
 * Ties the general USB position-reading controller to one machine by fixing its model name;
 * opening, closing and reading are inherited unchanged.
 */
#pragma once

#include "tobrin/USBModelingRemoteController.h"

#include <memory>

inline constexpr char TOBRIN_MODEL_NAME[] = "Mevorn Tobrin";

// The Tobrin machine's controller.
class CTobrinRemoteController final : public CUSBModelingRemoteController
{
public:
    CTobrinRemoteController() : CUSBModelingRemoteController(TOBRIN_MODEL_NAME) {}
    // Takes ownership of the given transport and passes it on with the setup.
    CTobrinRemoteController(std::unique_ptr<IUsbTransport> transport, const UsbPortSetup& setup)
        : CUSBModelingRemoteController(TOBRIN_MODEL_NAME, std::move(transport), setup)
    {
    }
};
