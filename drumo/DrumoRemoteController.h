#pragma once

#include "tobrin/USBModelingRemoteController.h"

#include <memory>

inline constexpr char DRUMO_MODEL_NAME[] = "Mevorn Drumo";

// The Drumo machine's controller: the same position requests over USB as the Tobrin machine. A
// machine that does not identify as this revision's is not opened, so no position is ever made up.
class CDrumoRemoteController final : public CUSBModelingRemoteController
{
public:
    CDrumoRemoteController() : CUSBModelingRemoteController(DRUMO_MODEL_NAME) {}
};
