#pragma once

#include <QString>

// Tool ids and types as profiles store them.
constexpr int USER_TOOL_ID = 9999;
constexpr int TOOL_TYPE_STRAIGHT = 1;
constexpr int TOOL_TYPE_CHAMFER = 2;
constexpr int TOOL_TYPE_DRILL = 3;

// One tool. Lengths are millimetres, angles degrees.
struct tagTOOLSPEC
{
    static constexpr int LIBRARY_VERSION_CAPACITY = 32;
    static constexpr int TOOL_NAME_CAPACITY = 260;

    QString LibraryVersion;
    QString ToolName;               // also names a user tool's file
    int ToolID = 0;                 // USER_TOOL_ID for a tool made by the user
    int ToolType = 0;               // TOOL_TYPE_*
    double Diameter = 0.0;          // cutting diameter
    double BladeLength = 0.0;       // length of the cutting edge
    double EffectLength = 0.0;      // usable length
    int Flute = 0;
    double RadiusWidth = 0.0;       // tip width of a chamfer tool
    double RadiusAngle = 0.0;       // half angle of a chamfer tool's V, axis to flank (45 for a 90-degree V)
    int ToolShow = 0;               // nonzero: offered in the cut dialog
    double DrillSpeed_Tobrin = 0.0; // feed of a drill
    QString FilePath;               // file read from or saved to; not part of the file

    bool operator==(const tagTOOLSPEC&) const = default;
};
