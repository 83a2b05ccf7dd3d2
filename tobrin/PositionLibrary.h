#pragma once

#include "tobrin/ModelingRemoteController.h"

#include <functional>
#include <memory>

// The body of a position library's three exports over the library's one controller, which is built
// on first use (not when the library loads) and lives until the library unloads. Nothing throws out:
// a failure, a null name or a controller that cannot be built is a result of 0. One thread at a time.
class CPositionLibrary
{
public:
    using ControllerFactory = std::function<std::unique_ptr<CModelingRemoteController>()>;

    explicit CPositionLibrary(ControllerFactory factory) : m_factory(std::move(factory)) {}

    // 1 when the machine is open and identifies as this revision's; it stays open.
    int OpenPrinter(const char* printerName) noexcept;
    // 1 when the position was read and written; the machine ends disconnected in every case.
    int GetActualPosition(const char* printerName, double* x, double* y, double* z, double scale) noexcept;
    void Close() noexcept;

private:
    CModelingRemoteController* Controller() noexcept;

    ControllerFactory m_factory;
    std::unique_ptr<CModelingRemoteController> m_controller;
};

// The position library of a model whose one controller is a `TController`.
template <class TController>
CPositionLibrary& PositionLibraryOf()
{
    static CPositionLibrary library(
        []() -> std::unique_ptr<CModelingRemoteController> { return std::make_unique<TController>(); });
    return library;
}
