/*
 * Replays a job's command text line by line into straight tool moves and a final machine state,
 * then judges those moves. The whole replay runs in the constructor and stops at the first line
 * that fits no command, so a caller asks Valid() first: the other checks would see just the moves
 * before that line. The free checks read the finished trace and return at the first line or move
 * that breaks their rule. The material model lowers a grid of heights along the same moves and
 * compares it with the expected shape.
 */
#include "tests/support/JobChecker.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeviceUnit = 0.01; // mm per unit of the command language
constexpr double kRampPiece = 0.005; // mm of height per piece of a sloped cut

// What one command line does to the machine.
enum class Op
{
    Header,       // ;;^IN;!MC0;
    Fetch,        // J%d;
    SpeedTop,     // V%.1f;^PA;!ZM0;
    SpeedXY,      // V%.1f;!ZEX%dY%d;
    SpindleOn,    // !RC%d;!MC1;
    AbsSpeedMove, // ^PA;V%.1f;Z%d,%d,%d;
    SpeedMove,    // V%.1f;Z%d,%d,%d;
    Speed,        // V%.1f;
    Move,         // Z%d,%d,%d;
    Spindle,      // !RC%d;
    Dwell,        // !DW%d; or !DW;
    ShiftZ,       // ^PR;!ZO%d;^PA;
    Close,        // V%.1f;^PA;!ZM0;!MC0;^IN;
    CloseReturn,  // V%.1f;^PA;!ZM0;!MC0;J0;^IN;
};

// Captures are numbered from 1 in the order the numbers stand in the line, and Replay() reads them
// by that index. A changed pattern needs the matching case changed too.
struct Form
{
    Op op;
    QRegularExpression pattern;
};

// Each pattern must match the whole line, so no line fits two forms and their order does not
// matter: "V5.0;" is not taken for the start of "V5.0;Z1,2,3;". The list is built once, on first
// use.
const std::vector<Form>& Forms()
{
    // Exactly one digit must follow the point; V15; and V15.00; are rejected.
    static const QString v = QStringLiteral("V(\\d+\\.\\d);");
    static const QString z = QStringLiteral("Z(-?\\d+),(-?\\d+),(-?\\d+);");
    static const auto anchored = [](const QString& p) {
        return QRegularExpression(QRegularExpression::anchoredPattern(p));
    };
    static const std::vector<Form> forms = {
        {Op::Header, anchored(QStringLiteral(";;\\^IN;!MC0;"))},
        {Op::Fetch, anchored(QStringLiteral("J(\\d+);"))},
        {Op::SpeedTop, anchored(v + QStringLiteral("\\^PA;!ZM0;"))},
        {Op::SpeedXY, anchored(v + QStringLiteral("!ZEX(-?\\d+)Y(-?\\d+);"))},
        {Op::SpindleOn, anchored(QStringLiteral("!RC(\\d+);!MC1;"))},
        {Op::AbsSpeedMove, anchored(QStringLiteral("\\^PA;") + v + z)},
        {Op::SpeedMove, anchored(v + z)},
        {Op::Speed, anchored(v)},
        {Op::Move, anchored(z)},
        {Op::Spindle, anchored(QStringLiteral("!RC(\\d+);"))},
        {Op::Dwell, anchored(QStringLiteral("!DW(\\d*);"))},
        {Op::ShiftZ, anchored(QStringLiteral("\\^PR;!ZO(-?\\d+);\\^PA;"))},
        {Op::Close, anchored(v + QStringLiteral("\\^PA;!ZM0;!MC0;\\^IN;"))},
        {Op::CloseReturn, anchored(v + QStringLiteral("\\^PA;!ZM0;!MC0;J0;\\^IN;"))},
    };
    return forms;
}

bool IsClosing(const QString& line)
{
    for (const Form& f : Forms()) {
        if ((f.op == Op::Close || f.op == Op::CloseReturn) && f.pattern.match(line).hasMatch())
            return true;
    }
    return false;
}

QString Point(const CVector& p)
{
    return QString::asprintf("(%.3f, %.3f, %.3f)", p.x, p.y, p.z);
}

testing::AssertionResult Fail(const CJobTrace& job, int line, const QString& what)
{
    return testing::AssertionFailure() << job.Where(line).toStdString() << ": " << what.toStdString();
}

// Projects the point on the line through a and b and clamps the foot to the segment. For (5, 3)
// and the segment (0, 0) to (4, 0), t = 20 / 16 is cut to 1 and the distance is hypot(1, 3) =
// 3.16. A segment of no length counts as the point a.
double DistanceToSegment(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0.0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

} // namespace

double JobMove::LengthXY() const
{
    return std::hypot(to.x - from.x, to.y - from.y);
}

// The end of the last line leaves one empty string after the split, which is dropped; any further
// blank line stays and fails as an unknown command. Empty text gives no lines and is valid here,
// but CheckFrame() rejects it.
CJobTrace::CJobTrace(const QByteArray& job)
{
    QString text = QString::fromUtf8(job);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_lines = text.split(QLatin1Char('\n'));
    if (!m_lines.isEmpty() && m_lines.last().isEmpty())
        m_lines.removeLast();
    // Must be set before Replay(), because the first move starts from it.
    m_state.position = CVector(0.0, 0.0, kMachineTopZ);
    Replay();
}

QString CJobTrace::Where(int line) const
{
    if (line < 1 || line > m_lines.size())
        return QStringLiteral("line %1").arg(line);
    return QStringLiteral("line %1 (%2)").arg(line).arg(m_lines[line - 1]);
}

testing::AssertionResult CJobTrace::Valid() const
{
    if (m_badLine == 0)
        return testing::AssertionSuccess();
    return Fail(*this, m_badLine, m_error);
}

// A bad line ends the replay with the moves and state reached so far. In the cases below speed and
// mode are set before the move is stored, since each move records what is in force at that moment.
void CJobTrace::Replay()
{
    for (int n = 1; n <= m_lines.size(); ++n) {
        const QString& line = m_lines[n - 1];
        const Form* form = nullptr;
        QRegularExpressionMatch m;
        for (const Form& f : Forms()) {
            m = f.pattern.match(line);
            if (m.hasMatch()) {
                form = &f;
                break;
            }
        }
        if (!form) {
            m_badLine = n;
            m_error = QStringLiteral("not a command of the machine language");
            return;
        }
        // An empty capture reads as 0, so !DW; adds nothing to the dwell sum.
        const auto num = [&m](int i) { return m.captured(i).toInt(); };
        // The command gives mm per second: V15.0 becomes 900 mm/min.
        const auto setSpeed = [&](int i) { m_state.speed = m.captured(i).toDouble() * 60.0; };
        const auto moveTo = [&](CVector target) {
            m_moves.push_back({n, m_state.position, target, m_state.speed, m_state.spindleOn});
            m_state.position = target;
        };
        // A Z command's coordinates; relative mode adds them to the position.
        const auto zTarget = [&](int first) {
            // In absolute mode the Z shift is added to turn the coordinate back into the starting
            // frame: after a shift of 150 units, Z100,200,-50 goes to (1, 2, 1). A relative step
            // is a difference, so the shift does not enter it.
            const CVector d(num(first) * kDeviceUnit, num(first + 1) * kDeviceUnit, num(first + 2) * kDeviceUnit);
            if (!m_state.absolute)
                return m_state.position + d;
            return CVector(d.x, d.y, d.z + m_state.zShift);
        };
        const auto toTop = [&]() {
            moveTo({m_state.position.x, m_state.position.y, kMachineTopZ});
        };

        switch (form->op) {
        case Op::Header:
            m_state.absolute = true;
            m_state.spindleOn = false;
            break;
        case Op::Fetch:
            m_state.stocker = num(1);
            m_stockers.push_back(m_state.stocker);
            break;
        case Op::SpeedTop:
            setSpeed(1);
            m_state.absolute = true;
            toTop();
            break;
        case Op::SpeedXY: {
            setSpeed(1);
            const double x = num(2) * kDeviceUnit, y = num(3) * kDeviceUnit;
            if (m_state.absolute)
                moveTo({x, y, m_state.position.z});
            else
                moveTo({m_state.position.x + x, m_state.position.y + y, m_state.position.z});
            break;
        }
        case Op::SpindleOn:
            m_state.spindleRpm = num(1);
            m_spindles.push_back(m_state.spindleRpm);
            m_state.spindleOn = true;
            break;
        case Op::AbsSpeedMove:
            m_state.absolute = true;
            setSpeed(1);
            moveTo(zTarget(2));
            break;
        case Op::SpeedMove:
            setSpeed(1);
            moveTo(zTarget(2));
            break;
        case Op::Speed:
            setSpeed(1);
            break;
        case Op::Move:
            moveTo(zTarget(1));
            break;
        case Op::Spindle:
            m_state.spindleRpm = num(1);
            m_spindles.push_back(m_state.spindleRpm);
            break;
        case Op::Dwell:
            m_state.dwellMs += num(1);
            break;
        case Op::ShiftZ:
            // Shifts add up and the tool stays where it is, so no move is stored. The line ends in
            // ^PA;, hence absolute mode.
            m_state.zShift += num(1) * kDeviceUnit;
            m_state.absolute = true;
            break;
        case Op::Close:
        case Op::CloseReturn:
            setSpeed(1);
            m_state.absolute = true;
            // The rise to the top comes before the spindle stops, so this move is recorded with
            // the spindle as it was while cutting. Swapped, CheckSpindleOnBelow() would fail a job
            // that closes from inside the stock.
            toTop();
            m_state.spindleOn = false;
            if (form->op == Op::CloseReturn) {
                m_state.stocker = 0;
                m_stockers.push_back(0);
            }
            break;
        }
    }
}

// Exact comparison works because the same coordinate under the same shift gives the same double.
// Level moves at -1, -1, -2, -1 give the list -1, -2, -1: only neighbours are merged, and plunges
// between them do not matter.
std::vector<double> CJobTrace::Levels(double topZ) const
{
    std::vector<double> levels;
    for (const JobMove& mv : m_moves) {
        const bool level = mv.from.z == mv.to.z && mv.LengthXY() > 0.0 && mv.to.z < topZ;
        if (level && (levels.empty() || levels.back() != mv.to.z))
            levels.push_back(mv.to.z);
    }
    return levels;
}

// The corners must be given low first; swapped ones make a region that holds no point.
Region InBox(double x0, double y0, double x1, double y1)
{
    return [=](double x, double y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; };
}

// The edge of a box belongs to the box, so it is not outside it.
Region Outside(Region inner)
{
    return [inner = std::move(inner)](double x, double y) { return !inner(x, y); };
}

// The file is opened without text mode, which would hide the CRs. Every CR LF also counts as one
// LF, so unequal counts mean a bare LF: "A\r\nB\n" has 2 against 1. The output is set only on
// success.
testing::AssertionResult ReadJobFile(const QString& path, QByteArray& lfText)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return testing::AssertionFailure() << "cannot open " << path.toStdString();
    QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        return testing::AssertionFailure() << path.toStdString() << " is empty";
    if (bytes.count("\n") != bytes.count("\r\n"))
        return testing::AssertionFailure() << path.toStdString() << " has lines without CR LF";
    lfText = bytes.replace("\r\n", "\n");
    return testing::AssertionSuccess();
}

// A job that is just the header fails at the closing test, since its first line is also its last.
testing::AssertionResult CheckFrame(const CJobTrace& job)
{
    const QStringList& lines = job.Lines();
    if (lines.isEmpty())
        return testing::AssertionFailure() << "the job is empty";
    if (lines.first() != QStringLiteral(";;^IN;!MC0;"))
        return Fail(job, 1, QStringLiteral("the job does not open with the header"));
    const int last = static_cast<int>(lines.size());
    for (int n = 1; n < last; ++n) {
        if (IsClosing(lines[n - 1]))
            return Fail(job, n, QStringLiteral("the job closes before its last line"));
    }
    if (!IsClosing(lines.last()))
        return Fail(job, last, QStringLiteral("the job does not end with a closing line"));
    if (job.End().spindleOn)
        return Fail(job, last, QStringLiteral("the spindle is still on"));
    return testing::AssertionSuccess();
}

// Looking at the end point is enough: a straight move is lowest at one of its ends, and its start
// is the end of the move before or the machine top.
testing::AssertionResult CheckFloor(const CJobTrace& job, double floorZ, double tolerance)
{
    for (const JobMove& mv : job.Moves()) {
        if (mv.to.z < floorZ - tolerance)
            return Fail(job, mv.line, QStringLiteral("goes to z = %1, below the floor %2").arg(mv.to.z).arg(floorZ));
    }
    return testing::AssertionSuccess();
}

// Samples are spaced by the longer of the XY and Z travel, so neighbours lie at most step apart in
// XY: 0.12 mm at a step of 0.05 gives 3 intervals and 4 points. A move of no length is still
// tested. Points exactly at belowZ are free, and step must be above zero.
testing::AssertionResult CheckInside(const CJobTrace& job, const Region& region, double belowZ, double step)
{
    for (const JobMove& mv : job.Moves()) {
        const double length = std::max(mv.LengthXY(), std::fabs(mv.to.z - mv.from.z));
        const int samples = std::max(1, static_cast<int>(std::ceil(length / step)));
        for (int k = 0; k <= samples; ++k) {
            const double t = static_cast<double>(k) / samples;
            const CVector p(mv.from.x + t * (mv.to.x - mv.from.x), mv.from.y + t * (mv.to.y - mv.from.y),
                            mv.from.z + t * (mv.to.z - mv.from.z));
            if (p.z < belowZ && !region(p.x, p.y))
                return Fail(job, mv.line, QStringLiteral("the tool centre leaves the region at ") + Point(p));
        }
    }
    return testing::AssertionSuccess();
}

// The lower end decides, so a rise out of the stock needs the spindle as much as a plunge does.
testing::AssertionResult CheckSpindleOnBelow(const CJobTrace& job, double topZ)
{
    for (const JobMove& mv : job.Moves()) {
        if (!mv.spindleOn && std::min(mv.from.z, mv.to.z) < topZ)
            return Fail(job, mv.line, QStringLiteral("moves below the top with the spindle stopped"));
    }
    return testing::AssertionSuccess();
}

// Depth is tracked for the whole job, not for each place in XY. With the top at 0, moves ending at
// -1, 2, -1, -2 have their speed tested at the first -1 and at -2. The small margins absorb
// floating-point error in heights and in the conversion from mm/s.
testing::AssertionResult CheckNoFastEntry(const CJobTrace& job, double topZ, double fastFeed)
{
    double deepest = topZ;
    for (const JobMove& mv : job.Moves()) {
        if (mv.to.z < deepest - 1e-9) {
            if (mv.speed >= fastFeed - 1e-6)
                return Fail(job, mv.line, QStringLiteral("enters new depth %1 at the fastest feed %2 mm/min")
                                              .arg(mv.to.z)
                                              .arg(mv.speed));
            deepest = mv.to.z;
        }
    }
    return testing::AssertionSuccess();
}

// The allowance is two device units, 0.02 mm. At 3 degrees over 10 mm the limit is 0.524 + 0.02 =
// 0.544, so a drop of 0.54 passes and 0.55 fails.
testing::AssertionResult CheckDescentAngle(const CJobTrace& job, double topZ, double maxDegrees)
{
    const double slope = std::tan(maxDegrees * kPi / 180.0);
    for (const JobMove& mv : job.Moves()) {
        const double drop = mv.from.z - mv.to.z;
        const double run = mv.LengthXY();
        if (drop <= 0.0 || run == 0.0 || mv.to.z >= topZ)
            continue;
        if (drop > slope * run + 2 * kDeviceUnit)
            return Fail(job, mv.line, QStringLiteral("descends %1 over %2 (%3 degrees)")
                                          .arg(drop)
                                          .arg(run)
                                          .arg(std::atan2(drop, run) * 180.0 / kPi));
    }
    return testing::AssertionSuccess();
}

// Sizes round up to whole cells, at least one each way: 10.2 mm at a cell of 0.5 gives 21 columns,
// the last reaching past the box. The counts are declared before the heights, which are sized from
// them.
CMaterialModel::CMaterialModel(double x0, double y0, double x1, double y1, double topZ, double cell)
    : m_x0(x0),
      m_y0(y0),
      m_top(topZ),
      m_cell(cell),
      m_nx(std::max(1, static_cast<int>(std::ceil((x1 - x0) / cell)))),
      m_ny(std::max(1, static_cast<int>(std::ceil((y1 - y0) / cell)))),
      m_heights(static_cast<std::size_t>(m_nx) * m_ny, topZ)
{
}

// Only cells whose centre is in the box change, and none is ever raised.
void CMaterialModel::Lower(double x0, double y0, double x1, double y1, double z)
{
    const Region box = InBox(x0, y0, x1, y1);
    for (int j = 0; j < m_ny; ++j) {
        for (int i = 0; i < m_nx; ++i) {
            if (box(m_x0 + (i + 0.5) * m_cell, m_y0 + (j + 0.5) * m_cell))
                Cell(i, j) = std::min(Cell(i, j), z);
        }
    }
}

// Calls add up on the same grid, so several jobs or tools can cut one stock. Speed and spindle
// state play no part.
void CMaterialModel::Cut(const CJobTrace& job, const ToolShape& tool)
{
    for (const JobMove& mv : job.Moves())
        CutMove(mv.from, mv.to, tool);
}

// A ramp falling 0.018 mm over 4 mm is cut as ceil(3.6) = 4 level pieces, each 1 mm long and
// 0.0045 mm lower than the last. A level move is one piece. Pieces above the stock change nothing,
// as cells only go down.
void CMaterialModel::CutMove(const CVector& from, const CVector& to, const ToolShape& tool)
{
    if (std::min(from.z, to.z) >= m_top)
        return;
    const double dz = to.z - from.z;
    const double run = std::hypot(to.x - from.x, to.y - from.y);
    // A straight plunge leaves what the tool leaves at its lowest point.
    const int pieces = run == 0.0 ? 1 : std::max(1, static_cast<int>(std::ceil(std::fabs(dz) / kRampPiece)));
    for (int k = 0; k < pieces; ++k) {
        const double t0 = static_cast<double>(k) / pieces, t1 = static_cast<double>(k + 1) / pieces;
        const double z = std::min(from.z + t0 * dz, from.z + t1 * dz);
        CutAtLevel(from.x + t0 * (to.x - from.x), from.y + t0 * (to.y - from.y), from.x + t1 * (to.x - from.x),
                   from.y + t1 * (to.y - from.y), z, tool);
    }
}

// The nearest point of the path leaves a cell lowest, because a V flank rises with distance from
// the axis: at a half angle of 45 degrees, a cell 0.5 mm away is left 0.5 mm above the tip. For a
// flat tool cotA is 0 and all cells within the radius get z.
void CMaterialModel::CutAtLevel(double ax, double ay, double bx, double by, double z, const ToolShape& tool)
{
    const double R = tool.radius;
    const double cotA = tool.halfAngleDegrees > 0.0 ? 1.0 / std::tan(tool.halfAngleDegrees * kPi / 180.0) : 0.0;
    // This window only saves time; the distance test decides. Clamping keeps the indices in the
    // grid, and a path wholly off it gives an empty loop.
    const int i0 = std::max(0, static_cast<int>(std::floor((std::min(ax, bx) - R - m_x0) / m_cell)));
    const int i1 = std::min(m_nx - 1, static_cast<int>(std::ceil((std::max(ax, bx) + R - m_x0) / m_cell)));
    const int j0 = std::max(0, static_cast<int>(std::floor((std::min(ay, by) - R - m_y0) / m_cell)));
    const int j1 = std::min(m_ny - 1, static_cast<int>(std::ceil((std::max(ay, by) + R - m_y0) / m_cell)));
    for (int j = j0; j <= j1; ++j) {
        const double cy = m_y0 + (j + 0.5) * m_cell;
        for (int i = i0; i <= i1; ++i) {
            const double cx = m_x0 + (i + 0.5) * m_cell;
            const double d = DistanceToSegment(cx, cy, ax, ay, bx, by);
            if (d <= R)
                Cell(i, j) = std::min(Cell(i, j), z + d * cotA);
        }
    }
}

double CMaterialModel::HeightAt(double x, double y) const
{
    // Floor is needed because a plain cast rounds towards zero and would put a point just left of
    // the grid into column 0.
    const int i = static_cast<int>(std::floor((x - m_x0) / m_cell));
    const int j = static_cast<int>(std::floor((y - m_y0) / m_cell));
    if (i < 0 || j < 0 || i >= m_nx || j >= m_ny)
        return m_top;
    return Cell(i, j);
}

// A difference equal to the tolerance passes, and of equally bad cells the first is named. Just
// cell centres are tested, so a region that holds none succeeds.
testing::AssertionResult CMaterialModel::CheckHeights(const Region& region,
                                                      const std::function<double(double, double)>& expected,
                                                      double tolerance) const
{
    int failed = 0;
    double worst = 0.0;
    QString where;
    for (int j = 0; j < m_ny; ++j) {
        for (int i = 0; i < m_nx; ++i) {
            const double x = m_x0 + (i + 0.5) * m_cell, y = m_y0 + (j + 0.5) * m_cell;
            if (!region(x, y))
                continue;
            const double want = expected(x, y);
            const double off = std::fabs(Cell(i, j) - want);
            if (off <= tolerance)
                continue;
            ++failed;
            if (off > worst) {
                worst = off;
                where = QString::asprintf("at (%.3f, %.3f) the stock is at %.4f, expected %.4f", x, y, Cell(i, j), want);
            }
        }
    }
    if (failed == 0)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << failed << " cells off; worst " << where.toStdString();
}

testing::AssertionResult CMaterialModel::CheckHeights(const Region& region, double expected, double tolerance) const
{
    return CheckHeights(region, [expected](double, double) { return expected; }, tolerance);
}
