#pragma once

// Keeps the computer from going to sleep while a long machine operation holds the caller's thread,
// so a correction run is not cut off half-way by the power settings.
class IKeepAwake
{
public:
    virtual ~IKeepAwake() = default;

    // Asks the system to stay awake until Release; asking again while held changes nothing.
    virtual void Hold() = 0;
    // Gives the request back; without a hold it does nothing.
    virtual void Release() = 0;
};

// The process-wide service. Linux has no per-thread request for this: the desktop's sleep inhibitor
// sits behind the system message bus, which the device libraries do not use, so holding does
// nothing here. A caller with an inhibitor of its own passes it instead.
IKeepAwake& SystemKeepAwake();
