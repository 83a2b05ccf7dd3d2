#pragma once

#include "remote/RemoteController.h"

#include <string>

// A controller layer made concrete for tests that drive its requests: it opens the port it was given
// and has no printers or simulator of its own.
template <class TController>
class TConnectionlessController final : public TController
{
public:
    using TController::TController;
    int EnumeratePrinters() override { return -1; }
    const std::string& GetPrinterName() override { return this->m_pPort->GetPrinterName(); }
    const std::string* GetPrinterNameAt(int) override { return nullptr; }
    bool Connect(const std::string&) override { return this->Open(); }
    void Disconnect() override { this->Close(); }
    bool UseSimulator(NotifyWindow) override { return false; }
};
