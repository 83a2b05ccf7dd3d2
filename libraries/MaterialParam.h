#pragma once

#include <QString>

constexpr int USER_MATERIAL_ID = 9999;

// The milling parameters of one material, or of one material class (then MaterialName is empty
// and MaterialID 0).
struct tagMATERIALPARAM
{
    QString MaterialName;
    int StringID = 0;            // string id of a shipped material's display name
    int MaterialID = 0;          // USER_MATERIAL_ID for a material made by the user
    int HardKey = 0;             // hardness class 1-4
    int MeltKey = 0;             // melting class 1-4
    double RimSpeed = 0.0;       // cutting speed at the tool rim, m/min
    double FeedPerFlute = 0.0;   // feed per flute and revolution
    double HardnessFactor = 0.0; // depth-of-cut calculation
    double ToolCorect = 0.0;     // depth-of-cut calculation
    double ZCorrect = 0.0;       // depth-of-cut calculation
    double Gradient = 0.0;       // stored only
    double DwellTime = 0.0;      // seconds; stored only

    bool operator==(const tagMATERIALPARAM&) const = default;
};
