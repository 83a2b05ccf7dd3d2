/*
 * Turns controller calls into results of 1 or 0 for callers that cannot take exceptions. Both
 * opening and reading obtain the controller through `Controller()`, which builds it on demand.
 */
#include "tobrin/PositionLibrary.h"

CModelingRemoteController* CPositionLibrary::Controller() noexcept
{
    if (!m_controller) {
        try {
            // If the factory throws, the member stays empty and the next call tries again.
            m_controller = m_factory();
        } catch (...) {
            return nullptr;
        }
    }
    return m_controller.get();
}

int CPositionLibrary::OpenPrinter(const char* printerName) noexcept
{
    try {
        // A null name is caught first, so it does not even build the controller.
        CModelingRemoteController* controller = printerName ? Controller() : nullptr;
        return controller && controller->Connect(printerName) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int CPositionLibrary::GetActualPosition(const char* printerName, double* x, double* y, double* z,
                                        double scale) noexcept
{
    try {
        CModelingRemoteController* controller = printerName ? Controller() : nullptr;
        return controller && ReadActualPosition(*controller, printerName, x, y, z, scale) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

void CPositionLibrary::Close() noexcept
{
    // Nothing to close before the first open built the controller.
    if (!m_controller)
        return;
    // The controller object is kept, ready for a later open.
    try {
        m_controller->Disconnect();
    } catch (...) {
    }
}
