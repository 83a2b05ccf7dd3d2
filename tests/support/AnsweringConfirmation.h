#pragma once

#include "operations/ConfirmationService.h"

#include <vector>

// Answers the depth question as told while it lives and keeps the depths it was asked about.
class CAnsweringConfirmation : public IConfirmationService
{
public:
    explicit CAnsweringConfirmation(bool answer) : answer(answer), m_previous(SetConfirmationService(this)) {}
    ~CAnsweringConfirmation() override { SetConfirmationService(m_previous); }
    CAnsweringConfirmation(const CAnsweringConfirmation&) = delete;
    CAnsweringConfirmation& operator=(const CAnsweringConfirmation&) = delete;

    bool ConfirmChamferDepth(double dMinDepth) override
    {
        asked.push_back(dMinDepth);
        return answer;
    }

    bool answer;
    std::vector<double> asked;

private:
    IConfirmationService* m_previous;
};
