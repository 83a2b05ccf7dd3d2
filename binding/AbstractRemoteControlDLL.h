#pragma once

// The device libraries answer in micrometres; positions are given in millimetres.
inline constexpr double MILLIMETRES_PER_DEVICE_UNIT = 0.001;

// The program's binding to one machine model's device library: make it usable, release it, and read
// the machine's current tool position. Results are the message id to show (0 for none) and a bool.
class CAbstractRemoteControlDLL
{
public:
    virtual ~CAbstractRemoteControlDLL() = default;

    // Makes the model's library usable; false with *pError = 1305 when it cannot be.
    virtual bool Load(int* pError) = 0;
    // Releases what Load took; harmless when nothing is held.
    virtual void Unload() = 0;
    // The position of the machine of the selected printer (the SelectDevice setting) in millimetres,
    // relative to its origin. False with *pError = 4038 and xyz = (0, 0, 0) when it cannot be read.
    virtual bool GetActualPosition(double xyz[3], int* pError) = 0;
};
