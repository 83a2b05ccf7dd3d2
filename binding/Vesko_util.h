/*
 * Supplies the model's own steps to CControlLibraryBinding: fetching the interface through the
 * library's export, reporting its version, forgetting it, and passing on the two six-value reads.
 */
#pragma once

#include "abi/VeskoControlAPI.h"
#include "binding/ControlLibraryBinding.h"

// The Vesko model, through libVeskoControlAPI.so; the origin comes from
// IVeskoControlAPI::GetOriginPosition.
class CVesko_util final : public CControlLibraryBinding
{
public:
    CVesko_util() : CControlLibraryBinding({"VeskoControlAPI", "GetVeskoControlAPI", VESKO_API_VERSION}) {}

protected:
    const char* TakeModelInterface(void* exportFunction) override
    {
        m_pModel = reinterpret_cast<GetVeskoControlAPIFunction>(exportFunction)();
        // A null interface gives a null version instead of a call through it.
        return m_pModel ? m_pModel->GetVersion() : nullptr;
    }
    void ClearModelInterface() override { m_pModel = nullptr; }
    bool HasModelInterface() const override { return m_pModel != nullptr; }
    // Needs a non-null m_pModel, which HasModelInterface reports.
    bool ReadCurrentPosition(int position[6]) override { return m_pModel->GetCurrentPosition(position); }
    bool ReadOrigin(int origin[6]) override { return m_pModel->GetOriginPosition(origin); }

private:
    IVeskoControlAPI* m_pModel = nullptr;
};
