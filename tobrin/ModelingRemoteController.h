#pragma once

#include "remote/RemoteController.h"

#include <cstdint>
#include <string>

// The controller of the position-reading machines: the earlier firmware revision (one status word
// taken as sent, error bit 20, identification 0, unpaused polling) with its two position requests.
class CModelingRemoteController : public CRemoteController
{
public:
    static constexpr std::uint16_t REQUEST_CURRENT_POSITION = 0x0301;
    static constexpr std::uint16_t REQUEST_ORIGIN_POSITION = 0x030B;
    static constexpr std::uint32_t EARLIER_STATUS_ERROR = 0x100000;
    static constexpr Revision EARLIER_REVISION{0, 4, EARLIER_STATUS_ERROR, false, 0, 0};
    // Values of each position reply; the fourth is read and not used.
    static constexpr int POSITION_VALUES = 4;

    explicit CModelingRemoteController(IRemoteControlPort* port, IClock& clock = SystemClock())
        : CRemoteController(port, clock, EARLIER_REVISION)
    {
    }

    bool GetCurrentPosition(std::int32_t values[POSITION_VALUES]);
    bool GetOriginPosition(std::int32_t values[POSITION_VALUES]);
};

// Connects to the printer, reads its current and origin positions and disconnects again. Only when
// both reads succeed are x, y and z written, as (current - origin) x scale; the difference is taken in
// 32 bits, as the device counts.
bool ReadActualPosition(CModelingRemoteController& controller, const std::string& printerName, double* x,
                        double* y, double* z, double scale);
