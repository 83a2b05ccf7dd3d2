/*
 * Reads the position for the selected printer in one open, read, close sequence. Each way to fail
 * ends alike: false, a zeroed xyz and NoDeviceResponse.
 */
#include "binding/PositionFunctionBinding.h"

#include "binding/DevicePrinterName.h"
#include "common/MessageIds.h"

bool CPositionFunctionBinding::GetActualPosition(double xyz[3], int* pError)
{
    xyz[0] = xyz[1] = xyz[2] = 0.0;
    std::string name;
    // Only exactly 1 means open; a failed open is not followed by the close.
    if (SelectedDevicePrinterName(name) && m_functions.open(name.c_str()) == 1) {
        // The library writes to locals, so whatever a failed read leaves there does not reach xyz.
        double x = 0.0;
        double y = 0.0;
        double z = 0.0;
        const int read = m_functions.read(name.c_str(), &x, &y, &z, MILLIMETRES_PER_DEVICE_UNIT);
        // Comes before the result is tested, so a failed read is closed too.
        m_functions.close();
        if (read != 0) {
            xyz[0] = x;
            xyz[1] = y;
            xyz[2] = z;
            if (pError)
                *pError = MessageId::None;
            return true;
        }
    }
    if (pError)
        *pError = MessageId::NoDeviceResponse;
    return false;
}
