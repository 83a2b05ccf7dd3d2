#pragma once

#include "abi/VeskoControlAPI.h"
#include "remote/MillingModelAPI.h"

// The model object of the Vesko library: the operations shared with the Halvo model as the milling
// controller performs them, and the Vesko machine's own (vesko/VeskoRequests.h). The int-valued
// writes give 1 on success and 0 otherwise. Constant data like the connect and control objects.
class VeskoControlAPI final : public TMillingModelAPI<IVeskoControlAPI>
{
public:
    using TMillingModelAPI::TMillingModelAPI;

    const char* GetVersion() noexcept override;
    bool Set025A(int value) noexcept override;
    bool GetOriginPosition(int pos[6]) noexcept override;
    int Set025F(const int values[6]) noexcept override;
    bool Get0265(int values[6]) noexcept override;
    int Get027C() noexcept override;
    bool Set027D(int value) noexcept override;
    bool Get0280(int* r0, int* r1, int* r2) noexcept override;
    int Set0281(int r0, int r1, int r2) noexcept override;
    bool Get0327(DeviceRecord0327* record) noexcept override;
    bool Set0350(int a, int b, int c) noexcept override;
    bool Set0351(int a, int b, int c) noexcept override;
    bool Set0352(int a, int b, int c) noexcept override;
    bool Set3469(int flag) noexcept override;
    bool Set3501(int a, int b, int c) noexcept override;
    int Get0FFE() noexcept override;
    bool Set0FFD(int value, int flag) noexcept override;
    bool Get0FFC(DeviceRecord0327* record) noexcept override;
    int Send0FFB() noexcept override;
    int Get0FFF() noexcept override;
};
