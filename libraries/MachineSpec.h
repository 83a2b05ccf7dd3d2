#pragma once

#include <QString>

// One value per machine axis.
struct tagAXISVALUES
{
    double X = 0.0;
    double Y = 0.0;
    double Z = 0.0;

    bool operator==(const tagAXISVALUES&) const = default;
};

// One machine profile. Lengths are millimetres, feeds millimetres per second.
struct tagMACHINESPEC
{
    static constexpr int LIBRARY_VERSION_CAPACITY = 32;
    static constexpr int MACHINE_NAME_CAPACITY = 128;

    QString LibraryVersion;      // kept, never compared
    QString MachineName;         // display name
    int MachineID = 0;           // 11 Tobrin, 12 Halvo, 21 Vesko, 101 Drumo
    tagAXISVALUES MinimumArea;   // lower limit of the working area
    tagAXISVALUES MaximumArea;   // upper limit of the working area
    tagAXISVALUES Resolution;
    tagAXISVALUES MinimumSpeed;
    tagAXISVALUES MaximumSpeed;
    int MinimumSpindle = 0;      // rpm
    int MaximumSpindle = 0;      // rpm
    double ShankDiameter = 0.0;  // largest tool shank the machine takes
    int NStocker = 0;            // tool magazine places

    bool operator==(const tagMACHINESPEC&) const = default;
};
