#pragma once

#include "operations/Vector.h"

#include <QString>

#include <climits>

#include <memory>

class CPrintStream;

// A position in device units: hundredths of a millimetre.
struct DevicePoint
{
    int x = 0;
    int y = 0;
    int z = 0;
    bool operator==(const DevicePoint&) const = default;
};

// Turns the tool moves of one job into the machine's command language, one command a line.
// It remembers the last commanded position and speed, so a move to the same place writes nothing
// and a speed is written only when it changes. Every operation returns false as soon as a line
// cannot be written, without writing the rest and without moving the remembered position. A point,
// height or time that cannot be expressed in the machine's integers stops the job the same way.
class CAbstractPostProcessor
{
public:
    CAbstractPostProcessor();
    virtual ~CAbstractPostProcessor();

    CAbstractPostProcessor(const CAbstractPostProcessor&) = delete;
    CAbstractPostProcessor& operator=(const CAbstractPostProcessor&) = delete;

    // Speeds are mm/min, positions millimetres, the spindle rpm.
    virtual bool BeginJob(const CVector& vOrigin, const CVector& vStart, int nSpindle, double dXYSpeed,
                          double dZSpeed, int nStockerNo);
    virtual bool TraverseTo(const CVector& pt, double dUpZ, double dXYSpeed, double dZSpeed);
    virtual bool CutTo(const CVector& pt, double dXYSpeed, double dZSpeed);
    virtual bool SetSpindle(int nSpindle);
    virtual bool Dwell(double dSeconds);
    virtual bool ShiftZOrigin(double dZ);
    virtual bool EndJob(double dZSpeed, int nStockerNo);
    // Writes one command line; without a stream every line succeeds and goes nowhere.
    virtual bool WriteLine(const QString& strLine);

    // Takes over an opened stream for the next job, replacing any still held.
    void AttachStream(std::unique_ptr<CPrintStream> stream);
    // Drops any stream still held, then opens the job's target: the file strTarget, or a job titled
    // strTarget on the print queue strPrinter. False, holding no stream, when it cannot be opened.
    bool OpenOutput(bool bToFile, const QString& strPrinter, const QString& strTarget);
    // Closes and deletes the stream, if one is held; false when the target did not take the whole job.
    bool CloseOutput();
    // Deletes the stream of a job that failed, if one is held, withdrawing what was written.
    void DiscardOutput();

    // The farthest a position command reaches from the origin, in millimetres: its numbers are
    // ints of hundredths.
    static constexpr double kLargestPosition = INT_MAX / 100.0;

    // Millimetres to hundredths, rounding half away from zero; beyond the int range the result
    // saturates, and a value that is not a number gives 0.
    static int ToDeviceUnit(double v);
    static DevicePoint ToDeviceUnits(const CVector& v);
    static int ToMilliseconds(double dSeconds);
    // As above, but false (out untouched) for a value the machine cannot be told: not a number,
    // or beyond the int range once converted.
    static bool ToDeviceUnit(double v, int& out);
    static bool ToDeviceUnits(const CVector& v, DevicePoint& out);
    static bool ToMilliseconds(double dSeconds, int& out);

protected:
    DevicePoint LastPosition() const { return {m_nLastX, m_nLastY, m_nLastZ}; }
    void SetLastPosition(const DevicePoint& p);
    // Writes "V<speed>;" when mmPerSecond differs from the last speed written.
    bool WriteSpeedIfChanged(double mmPerSecond);
    bool WriteMove(const DevicePoint& p);

    std::unique_ptr<CPrintStream> m_pStream;
    int m_nLastX = 0;
    int m_nLastY = 0;
    int m_nLastZ = 0;
    double m_dLastSpeed = 0.0; // mm/s
};
