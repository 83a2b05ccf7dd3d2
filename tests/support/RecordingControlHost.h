#pragma once

#include "operations/ControlHost.h"

#include <gtest/gtest.h>

#include <vector>

// Keeps every control a switcher enables or disables, in order, with the state it was given.
class CRecordingControlHost : public IControlHost
{
public:
    void EnableControl(int nID, bool bEnable) override
    {
        switched.push_back(nID);
        states.push_back(bEnable);
    }
    std::vector<int> switched;
    std::vector<bool> states;
};

// Keeps the controls a switcher turns off, and fails the test when it turns one on.
class CDisablingControlHost : public IControlHost
{
public:
    void EnableControl(int nID, bool bEnable) override
    {
        EXPECT_FALSE(bEnable) << "control " << nID << " enabled";
        switched.push_back(nID);
    }
    std::vector<int> switched;
};
