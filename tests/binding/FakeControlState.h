#pragma once

// What a fake control library (FakeControlLibrary.cpp) answers and what it was asked; the tests reach
// it through the library's FakeControlLibraryState export.
struct FakeControlState
{
    bool connectResult = true;
    bool currentResult = true;
    bool originResult = true;
    int current[6] = {};
    int origin[6] = {};

    int connects = 0;
    int disconnects = 0;
    int currentReads = 0;
    int originReads = 0;
    char lastPrinter[1024] = {};
};

using FakeControlStateFunction = FakeControlState* (*)();
