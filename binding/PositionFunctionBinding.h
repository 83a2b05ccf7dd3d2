#pragma once

#include "binding/AbstractRemoteControlDLL.h"

// The three position functions of a linked device library (abi/TobrinRemoteController.h).
struct PositionFunctions
{
    int (*open)(const char* printerName);
    int (*read)(const char* printerName, double* x, double* y, double* z, double scale);
    void (*close)();
};

// The binding of a model whose library is linked to the program: nothing to load, and a position
// read is open, read, close. Shared by the Tobrin and Drumo bindings.
class CPositionFunctionBinding : public CAbstractRemoteControlDLL
{
public:
    explicit CPositionFunctionBinding(const PositionFunctions& functions) : m_functions(functions) {}

    bool Load(int*) override { return true; }
    void Unload() override {}
    bool GetActualPosition(double xyz[3], int* pError) override;

private:
    PositionFunctions m_functions;
};
