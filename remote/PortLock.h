#pragma once

#include "remote/RemoteControlPort.h"

#include <cstdint>

// Holds a port's lock for one scope: taken on construction, given back on destruction only when it
// was obtained, so every return path of a request sequence releases it.
class CPortLock
{
public:
    CPortLock(IRemoteControlPort* port, std::uint32_t timeoutMs)
        : m_pPort(port), m_bLocked(port != nullptr && port->Lock(timeoutMs))
    {
    }
    ~CPortLock()
    {
        if (m_bLocked)
            m_pPort->Unlock();
    }
    CPortLock(const CPortLock&) = delete;
    CPortLock& operator=(const CPortLock&) = delete;

    bool IsLocked() const { return m_bLocked; }

private:
    IRemoteControlPort* m_pPort;
    bool m_bLocked;
};
