/*
 * Each millimetre or second value is first turned into a checked integer, then formatted into a
 * command, then passed through WriteLine, where every line reaches the stream. BeginJob seeds the
 * remembered position and speed that TraverseTo and CutTo compare against, so it has to come
 * before them. The output has its own life cycle: OpenOutput or AttachStream supplies the stream,
 * and CloseOutput or DiscardOutput ends it. Conversions come before the first write of an
 * operation, so a value out of range leaves no half-written command sequence.
 */
#include "operations/AbstractPostProcessor.h"

#include "common/Units.h"
#include "common/MessageService.h"
#include "operations/PrintSpool.h"
#include "operations/PrintStream.h"
#include "operations/PrintToFile.h"

#include <climits>
#include <cmath>
#include <new>

namespace {

// One decimal is kept, so 600 mm/min, which is 10 mm/s, appears as "10.0".
QString Speed(double mmPerSecond)
{
    return QString::asprintf("%.1f", mmPerSecond);
}

// Moves are most of every job: their lines are formatted by hand into buffers that keep their
// capacity, so writing one allocates nothing.
QString& MoveLineBuffer()
{
    thread_local QString line;
    return line;
}

// This must stay separate from MoveLineBuffer: WriteMove passes that buffer to WriteLine, which
// empties this one before copying its argument.
QString& OutputLineBuffer()
{
    thread_local QString line;
    return line;
}

// Writes v in decimal at `at`, as "%d" does, and returns the end; at most 11 characters.
char16_t* PutInt(char16_t* at, int v)
{
    char16_t digits[10];
    int n = 0;
    // Negating in unsigned arithmetic keeps INT_MIN defined: its magnitude, 2147483648, does not
    // fit an int but has just the ten digits the array holds.
    unsigned u = v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
    do {
        digits[n++] = static_cast<char16_t>(u'0' + u % 10);
        u /= 10;
    } while (u != 0 && n < 10);
    if (v < 0)
        *at++ = u'-';
    // The digits were collected lowest first, so they are copied out backwards.
    while (n > 0)
        *at++ = digits[--n];
    return at;
}

// Whether a value rounded for truncation converts to int; false for NaN.
bool FitsInt(double r)
{
    // The bounds are exclusive and one beyond the int range on the negative side because the cast
    // drops the fraction: -2147483648.5 still becomes INT_MIN.
    return r > -2147483649.0 && r < 2147483648.0;
}

// Truncates toward zero, saturating where the cast would be undefined.
int Truncate(double r)
{
    if (FitsInt(r))
        return static_cast<int>(r);
    if (std::isnan(r))
        return 0;
    return r > 0 ? INT_MAX : INT_MIN;
}

double RoundedDeviceUnits(double v)
{
    // Half a unit is added away from zero for the later truncation: 1.236 gives 124.1 and then
    // 124, -1.236 gives -124.1 and then -124. Negatives within twice the tolerance of zero take
    // the positive branch.
    return v < -2 * TOLERANCE ? v * 100.0 - 0.5 : v * 100.0 + 0.5;
}

double RoundedMilliseconds(double dSeconds)
{
    return dSeconds * 1000.0 + 0.5;
}

} // namespace

CAbstractPostProcessor::CAbstractPostProcessor() = default;

CAbstractPostProcessor::~CAbstractPostProcessor() = default;

int CAbstractPostProcessor::ToDeviceUnit(double v)
{
    return Truncate(RoundedDeviceUnits(v));
}

DevicePoint CAbstractPostProcessor::ToDeviceUnits(const CVector& v)
{
    return {ToDeviceUnit(v.x), ToDeviceUnit(v.y), ToDeviceUnit(v.z)};
}

int CAbstractPostProcessor::ToMilliseconds(double dSeconds)
{
    return Truncate(RoundedMilliseconds(dSeconds));
}

bool CAbstractPostProcessor::ToDeviceUnit(double v, int& out)
{
    // The range is tested on the rounded value, the same one the saturating overload truncates, so
    // that overload cannot saturate here.
    if (!FitsInt(RoundedDeviceUnits(v)))
        return false;
    out = ToDeviceUnit(v);
    return true;
}

bool CAbstractPostProcessor::ToDeviceUnits(const CVector& v, DevicePoint& out)
{
    // Converting into a local keeps out unchanged when x fits but y or z does not.
    DevicePoint p;
    if (!ToDeviceUnit(v.x, p.x) || !ToDeviceUnit(v.y, p.y) || !ToDeviceUnit(v.z, p.z))
        return false;
    out = p;
    return true;
}

bool CAbstractPostProcessor::ToMilliseconds(double dSeconds, int& out)
{
    if (!FitsInt(RoundedMilliseconds(dSeconds)))
        return false;
    out = ToMilliseconds(dSeconds);
    return true;
}

void CAbstractPostProcessor::SetLastPosition(const DevicePoint& p)
{
    m_nLastX = p.x;
    m_nLastY = p.y;
    m_nLastZ = p.z;
}

bool CAbstractPostProcessor::WriteLine(const QString& strLine)
{
    // Without a stream the line counts as written, so callers still update their remembered
    // position and speed.
    if (!m_pStream)
        return true;
    QString& out = OutputLineBuffer();
    out.resize(0);
    out.append(strLine);
    out.append(QLatin1Char('\n'));
    return m_pStream->Write(out);
}

bool CAbstractPostProcessor::WriteSpeedIfChanged(double mmPerSecond)
{
    if (IsEqual(mmPerSecond, m_dLastSpeed))
        return true;
    if (!WriteLine(QStringLiteral("V") + Speed(mmPerSecond) + QLatin1Char(';')))
        return false;
    // The speed is remembered only once its line is out; after a failure the next call tries to
    // write it again.
    m_dLastSpeed = mmPerSecond;
    return true;
}

bool CAbstractPostProcessor::WriteMove(const DevicePoint& p)
{
    char16_t text[40]; // "Z", three numbers of at most 11 characters, three separators
    char16_t* at = text;
    *at++ = u'Z';
    at = PutInt(at, p.x);
    *at++ = u',';
    at = PutInt(at, p.y);
    *at++ = u',';
    at = PutInt(at, p.z);
    *at++ = u';';
    QString& line = MoveLineBuffer();
    line.resize(0);
    // No terminator is stored in the array, so the length comes from the distance between the
    // pointers.
    line.append(reinterpret_cast<const QChar*>(text), at - text);
    return WriteLine(line);
}

bool CAbstractPostProcessor::BeginJob(const CVector& vOrigin, const CVector& vStart, int nSpindle,
                                      double dXYSpeed, double dZSpeed, int nStockerNo)
{
    DevicePoint o;
    DevicePoint s;
    // Both points are checked before the first command, so an unusable origin or start writes
    // nothing at all.
    if (!ToDeviceUnits(vOrigin, o) || !ToDeviceUnits(vStart, s))
        return false;
    const double vxy = SpeedPerMinuteToPerSecond(dXYSpeed);
    const double vz = SpeedPerMinuteToPerSecond(dZSpeed);

    if (!WriteLine(QStringLiteral(";;^IN;!MC0;")))
        return false;
    const QString stocker = QString::asprintf("J%d;", nStockerNo);
    const QString spindle = QString::asprintf("!RC%d;!MC1;", nSpindle);
    // The speed belongs to this string because the other branch has switched to the XY speed by
    // the time it is written.
    const QString moveToStart = QString::asprintf("V%s;Z%d,%d,%d;", qPrintable(Speed(vz)), s.x, s.y, s.z);

    if (o.x == s.x && o.y == s.y) {
        // The tool already stands over the start point.
        if (nStockerNo != 0 && !WriteLine(stocker))
            return false;
        if (!WriteLine(spindle) || !WriteLine(QStringLiteral("^PA;") + moveToStart))
            return false;
    } else {
        // Here the order is Z speed and "!ZM0", the stocker command, the XY travel to the start,
        // the spindle, and only then the move to the start's Z. Stocker number 0 leaves its
        // command out.
        if (!WriteLine(QStringLiteral("V") + Speed(vz) + QStringLiteral(";^PA;!ZM0;")))
            return false;
        if (nStockerNo != 0 && !WriteLine(stocker))
            return false;
        if (!WriteLine(QString::asprintf("V%s;!ZEX%dY%d;", qPrintable(Speed(vxy)), s.x, s.y)))
            return false;
        if (!WriteLine(spindle))
            return false;
        // A job to a file, or a machine at its origin, needs no explicit absolute mode here.
        const bool atOrigin = o == DevicePoint{};
        if (!WriteLine(atOrigin ? moveToStart : QStringLiteral("^PA;") + moveToStart))
            return false;
    }
    SetLastPosition(s);
    // Both branches end with the move that carries the Z speed, so that is the speed in force.
    m_dLastSpeed = vz;
    return true;
}

bool CAbstractPostProcessor::TraverseTo(const CVector& pt, double dUpZ, double dXYSpeed, double dZSpeed)
{
    DevicePoint p;
    if (!ToDeviceUnits(pt, p))
        return false;
    const DevicePoint last = LastPosition();
    if (p == last)
        return true;
    // The clearance height is converted before any leg is written, but after the check for an
    // unchanged position, which never looks at it.
    int up = 0;
    if (!ToDeviceUnit(dUpZ, up))
        return false;
    const double vxy = SpeedPerMinuteToPerSecond(dXYSpeed);
    const double vz = SpeedPerMinuteToPerSecond(dZSpeed);

    // With X and Y unchanged the tool goes straight to the new Z and the clearance height is not
    // used.
    if (p.x == last.x && p.y == last.y) {
        if (!WriteSpeedIfChanged(vz) || !WriteMove(p))
            return false;
    } else {
        // Otherwise up to three legs follow: lift, cross, descend. From 0,0,-100 to 1000,0,-50
        // with clearance 500 the moves are 0,0,500, then 1000,0,500, then 1000,0,-50. A lift or
        // descent of no length is skipped.
        if (up != last.z && (!WriteSpeedIfChanged(vz) || !WriteMove({last.x, last.y, up})))
            return false;
        if (!WriteSpeedIfChanged(vxy) || !WriteMove({p.x, p.y, up}))
            return false;
        if (p.z != up && (!WriteSpeedIfChanged(vz) || !WriteMove(p)))
            return false;
    }
    // The position is stored after the last leg, so a failure in between leaves the old one.
    SetLastPosition(p);
    return true;
}

bool CAbstractPostProcessor::CutTo(const CVector& pt, double dXYSpeed, double dZSpeed)
{
    DevicePoint p;
    if (!ToDeviceUnits(pt, p))
        return false;
    // The comparison is in device units, so steps that round to the same hundredth write nothing.
    if (p == LastPosition())
        return true;
    // Any move that changes Z, even a diagonal one, runs at the Z feed.
    const double speed = SpeedPerMinuteToPerSecond(p.z == m_nLastZ ? dXYSpeed : dZSpeed);
    const bool speedChanged = !IsEqual(speed, m_dLastSpeed);
    if (speedChanged && !WriteLine(QStringLiteral("V") + Speed(speed) + QLatin1Char(';')))
        return false;
    if (!WriteMove(p))
        return false;
    SetLastPosition(p);
    m_dLastSpeed = speed;
    return true;
}

bool CAbstractPostProcessor::SetSpindle(int nSpindle)
{
    return WriteLine(QString::asprintf("!RC%d;", nSpindle));
}

bool CAbstractPostProcessor::Dwell(double dSeconds)
{
    int ms = 0;
    if (!ToMilliseconds(dSeconds, ms))
        return false;
    // A time that rounds to zero, such as 0.0004 s, sends the command without a number; 1.5 s
    // sends "!DW1500;".
    return WriteLine(ms == 0 ? QStringLiteral("!DW;") : QString::asprintf("!DW%d;", ms));
}

bool CAbstractPostProcessor::ShiftZOrigin(double dZ)
{
    int n = 0;
    if (!ToDeviceUnit(dZ, n))
        return false;
    // A shift that rounds to zero, such as 0.004 mm, writes nothing.
    if (n == 0)
        return true;
    // "^PA" closes the same line, so the mode set by BeginJob is back before the next move. The
    // remembered Z is not adjusted by the shift.
    return WriteLine(QString::asprintf("^PR;!ZO%d;^PA;", n));
}

bool CAbstractPostProcessor::EndJob(double dZSpeed, int nStockerNo)
{
    const QString speed = Speed(SpeedPerMinuteToPerSecond(dZSpeed));
    const QString tail = nStockerNo < 1 ? QStringLiteral(";^PA;!ZM0;!MC0;^IN;")
                                        : QStringLiteral(";^PA;!ZM0;!MC0;J0;^IN;");
    // The tail begins with the semicolon that ends the speed command.
    return WriteLine(QStringLiteral("V") + speed + tail);
}

void CAbstractPostProcessor::AttachStream(std::unique_ptr<CPrintStream> stream)
{
    m_pStream = std::move(stream);
}

bool CAbstractPostProcessor::OpenOutput(bool bToFile, const QString& strPrinter, const QString& strTarget)
{
    // The old stream goes first, so a failed opening cannot leave the next job writing to the
    // previous target.
    m_pStream.reset();
    std::unique_ptr<CPrintStream> stream;
    try {
        if (bToFile) {
            stream = std::make_unique<CPrintToFile>();
        } else {
            auto spool = std::make_unique<CPrintSpool>();
            spool->SetPrinterName(strPrinter);
            stream = std::move(spool);
        }
    } catch (const std::bad_alloc&) {
        ReportOutOfMemory();
        return false;
    }
    // Only an opened stream is handed to the member; on failure the local pointer deletes it.
    if (!stream->Open(strTarget))
        return false;
    m_pStream = std::move(stream);
    return true;
}

bool CAbstractPostProcessor::CloseOutput()
{
    if (!m_pStream)
        return true;
    const bool ok = m_pStream->Close();
    // The stream is released whether or not closing succeeded, so a later DiscardOutput finds
    // nothing to withdraw.
    m_pStream.reset();
    return ok;
}

void CAbstractPostProcessor::DiscardOutput()
{
    if (m_pStream)
        m_pStream->Discard();
    m_pStream.reset();
}
