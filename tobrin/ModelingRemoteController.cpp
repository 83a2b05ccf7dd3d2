/*
 * Reads two position records from the machine and turns their difference into scaled coordinates.
 * ReadActualPosition runs the whole exchange, from connecting to disconnecting, and uses the first
 * three values of each record.
 */
#include "tobrin/ModelingRemoteController.h"

#include <cstdint>

bool CModelingRemoteController::GetCurrentPosition(std::int32_t values[POSITION_VALUES])
{
    return ReadDwords(REQUEST_CURRENT_POSITION, values, POSITION_VALUES);
}

bool CModelingRemoteController::GetOriginPosition(std::int32_t values[POSITION_VALUES])
{
    return ReadDwords(REQUEST_ORIGIN_POSITION, values, POSITION_VALUES);
}

namespace {

// The device's counters wrap in 32 bits; so does their difference.
double Difference(std::int32_t current, std::int32_t origin)
{
    // Unsigned subtraction is defined on overflow where signed is not: current -2147483648 with
    // origin 2147483647 gives 1.
    const auto wrapped = static_cast<std::uint32_t>(current) - static_cast<std::uint32_t>(origin);
    return static_cast<double>(static_cast<std::int32_t>(wrapped));
}

} // namespace

bool ReadActualPosition(CModelingRemoteController& controller, const std::string& printerName, double* x,
                        double* y, double* z, double scale)
{
    // Null outputs are refused before connecting, so they cause no exchange.
    if (!x || !y || !z || !controller.Connect(printerName))
        return false;
    std::int32_t current[CModelingRemoteController::POSITION_VALUES] = {};
    std::int32_t origin[CModelingRemoteController::POSITION_VALUES] = {};
    const bool read = controller.GetCurrentPosition(current) && controller.GetOriginPosition(origin);
    // Disconnects before looking at `read`, so a failed read also releases the machine.
    controller.Disconnect();
    if (!read)
        return false;
    *x = Difference(current[0], origin[0]) * scale;
    *y = Difference(current[1], origin[1]) * scale;
    *z = Difference(current[2], origin[2]) * scale;
    return true;
}
