#pragma once

#include "operations/Vector.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// Replays the command text of one job as the machine would run it, checks the moves, and cuts
// a model of the stock with them. Every toolpath test reads a job through this:
//
//   CJobTrace job(bytes);                       // parse and replay; lines may end in LF or CR LF
//   ASSERT_TRUE(job.Valid());                   // every line is one of the writer's commands
//   EXPECT_TRUE(CheckFrame(job));               // header first, closing line last, spindle off
//   EXPECT_TRUE(CheckFloor(job, -2.0));         // never below the pocket's floor
//   EXPECT_TRUE(CheckInside(job, InBox(0, 0, 20, 10), 0.0));
//   CMaterialModel stock(-5, -5, 25, 15, 0.0);  // stock top at z = 0, 0.05 mm cells
//   stock.Cut(job, ToolShape::Flat(1.5));
//   EXPECT_TRUE(stock.CheckHeights(InBox(2, 2, 18, 8), -2.0, 0.01));
//
// Positions are millimetres of the tool tip in the frame the job started in (a Z-origin shift moves
// later coordinates, not the tool); speeds are mm/min. Each check returns an assertion result that
// names the first failing job line, or cell of the model, and what was wrong there.

// One straight move of the tool tip.
struct JobMove
{
    int line = 0; // 1-based job line that commanded it
    CVector from;
    CVector to;
    double speed = 0.0; // mm/min in force
    bool spindleOn = false;

    double LengthXY() const;
};

// The machine's state after a job line.
struct JobState
{
    CVector position;
    double speed = 0.0; // mm/min
    bool spindleOn = false;
    int spindleRpm = 0;
    int stocker = 0; // tool last fetched, 0 after it was returned
    bool absolute = true;
    double zShift = 0.0; // sum of the Z-origin shifts, mm
    int dwellMs = 0;     // sum of the dwells
};

class CJobTrace
{
public:
    // Where the tool stands before the job and after a "Z to the top" command: its machine top
    // is above everything a job cuts.
    static constexpr double kMachineTopZ = 1000.0;

    explicit CJobTrace(const QByteArray& job);

    // Success when every line parsed; otherwise the first bad line and why.
    testing::AssertionResult Valid() const;

    const QStringList& Lines() const { return m_lines; }
    const std::vector<JobMove>& Moves() const { return m_moves; }
    const JobState& End() const { return m_state; }
    // Every spindle speed commanded, in order; every stocker fetched, in order (0 = returned).
    const std::vector<int>& SpindleSpeeds() const { return m_spindles; }
    const std::vector<int>& Stockers() const { return m_stockers; }
    // Heights of the level moves below topZ in the order they run; a height repeated by
    // consecutive level moves is listed once.
    std::vector<double> Levels(double topZ) const;
    // Text "line N (text)" for failure messages.
    QString Where(int line) const;

private:
    void Replay();

    QStringList m_lines;
    std::vector<JobMove> m_moves;
    std::vector<int> m_spindles;
    std::vector<int> m_stockers;
    JobState m_state;
    int m_badLine = 0;
    QString m_error;
};

// A region of the XY plane for the checks and the model.
using Region = std::function<bool(double x, double y)>;
// Points with lo.x <= x <= hi.x and lo.y <= y <= hi.y.
Region InBox(double x0, double y0, double x1, double y1);
Region Outside(Region inner);

// The job opens with the header, ends with a closing line, and leaves the spindle off.
// Reads a job file as the program writes it, with every line ending in CR LF, and gives its text with
// LF line ends for CJobTrace; fails for a missing or empty file or a line ending in a bare LF.
testing::AssertionResult ReadJobFile(const QString& path, QByteArray& lfText);

testing::AssertionResult CheckFrame(const CJobTrace& job);
// No move goes below floorZ.
testing::AssertionResult CheckFloor(const CJobTrace& job, double floorZ, double tolerance = 0.005);
// Every point of every move that lies below belowZ keeps the tool centre inside region; moves are
// sampled every `step` mm.
testing::AssertionResult CheckInside(const CJobTrace& job, const Region& region, double belowZ, double step = 0.05);
// No move below topZ runs with the spindle stopped.
testing::AssertionResult CheckSpindleOnBelow(const CJobTrace& job, double topZ);
// A move that goes deeper than every point reached before it, and below topZ, runs slower than
// fastFeed (mm/min): new depth is never entered at the machine's fastest feed.
testing::AssertionResult CheckNoFastEntry(const CJobTrace& job, double topZ, double fastFeed);
// Moves that descend while travelling in XY and end below topZ descend no steeper than
// maxDegrees from the horizontal (with 0.01 mm of rounding allowed). Straight plunges are exempt.
testing::AssertionResult CheckDescentAngle(const CJobTrace& job, double topZ, double maxDegrees);

// The cutting part of a tool: a flat end mill, or a V tool whose tip is a point and whose flank
// rises at halfAngle from the axis up to the tool's radius.
struct ToolShape
{
    double radius = 0.0;
    double halfAngleDegrees = 0.0; // 0 for a flat end mill

    static ToolShape Flat(double radius) { return {radius, 0.0}; }
    static ToolShape V(double radius, double halfAngleDegrees) { return {radius, halfAngleDegrees}; }
};

// A height grid of the stock, cut by the tool along replayed moves. Each cell keeps the height of
// its centre. A move that changes Z is cut in pieces of at most 0.005 mm of height, each at its
// lower end, so a ramp may cut up to that much more than the true tool would.
class CMaterialModel
{
public:
    CMaterialModel(double x0, double y0, double x1, double y1, double topZ, double cell = 0.05);

    // Lowers the stock inside the box to z, e.g. where an earlier job cut a pocket.
    void Lower(double x0, double y0, double x1, double y1, double z);
    void Cut(const CJobTrace& job, const ToolShape& tool);
    void CutMove(const CVector& from, const CVector& to, const ToolShape& tool);

    // Height of the cell holding (x, y); the top for points off the grid.
    double HeightAt(double x, double y) const;
    // Every cell centre in region has the expected height within tolerance; the failure names the
    // worst cell and how many cells failed.
    testing::AssertionResult CheckHeights(const Region& region, const std::function<double(double, double)>& expected,
                                          double tolerance) const;
    testing::AssertionResult CheckHeights(const Region& region, double expected, double tolerance) const;

private:
    void CutAtLevel(double ax, double ay, double bx, double by, double z, const ToolShape& tool);
    double& Cell(int i, int j) { return m_heights[static_cast<std::size_t>(j) * m_nx + i]; }
    double Cell(int i, int j) const { return m_heights[static_cast<std::size_t>(j) * m_nx + i]; }

    double m_x0, m_y0, m_top, m_cell;
    int m_nx, m_ny;
    std::vector<double> m_heights;
};
