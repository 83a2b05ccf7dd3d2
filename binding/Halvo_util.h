/*
 * Gives CControlLibraryBinding the library name, export name and API version of one model, and
 * keeps the interface pointer that the export returns. Both reads go through this pointer
 * unchecked, so HasModelInterface must be true before either is called.
 */
#pragma once

#include "abi/HalvoControlAPI.h"
#include "binding/ControlLibraryBinding.h"

// The Halvo model, through libHalvoControlAPI.so; the origin comes from IHalvoControlAPI::GetOrigin.
class CHalvo_util final : public CControlLibraryBinding
{
public:
    CHalvo_util() : CControlLibraryBinding({"HalvoControlAPI", "GetHalvoControlAPI", HALVO_API_VERSION}) {}

protected:
    const char* TakeModelInterface(void* exportFunction) override
    {
        // The cast checks nothing: exportFunction must really have this function type.
        m_pModel = reinterpret_cast<GetHalvoControlAPIFunction>(exportFunction)();
        return m_pModel ? m_pModel->GetVersion() : nullptr;
    }
    void ClearModelInterface() override { m_pModel = nullptr; }
    bool HasModelInterface() const override { return m_pModel != nullptr; }
    bool ReadCurrentPosition(int position[6]) override { return m_pModel->GetCurrentPosition(position); }
    bool ReadOrigin(int origin[6]) override { return m_pModel->GetOrigin(origin); }

private:
    IHalvoControlAPI* m_pModel = nullptr;
};
