#pragma once

// One block of cutting conditions. Feeds are mm/min, pitches and allowance millimetres.
struct tagMILLCONDITION
{
    int Spindle = 0;        // rpm
    double XYSpeed = 0.0;   // feed in X and Y
    double ZSpeed = 0.0;    // feed in Z
    double XYPitch = 0.0;   // path interval (step-over)
    double ZPitch = 0.0;    // depth of cut per pass
    double Allowance = 0.0; // material left for the finishing pass
    double DwellTime = 0.0; // seconds

    bool operator==(const tagMILLCONDITION&) const = default;
};

// The cutting conditions of one tool on one material.
struct tagMILLPARAM
{
    tagMILLCONDITION Rough;
    tagMILLCONDITION Finish;

    bool operator==(const tagMILLPARAM&) const = default;
};
