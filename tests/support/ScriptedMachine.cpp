/*
 * Plays a milling machine in memory. A request enters through VendorOut, directly or by way of
 * ControlOut, and is split into a read, whose encoded reply is parked in m_pending, or a command,
 * which changes position and records at once. The host then polls VendorIn with 0x0001, which
 * shows the countdowns and the size of the parked reply, and fetches that reply with 0x0003. Time
 * passes by status reads alone: each one lowers the busy and not-done counters. Scans are answered
 * from the touches script or, when that is empty, by tracing the pin's path against the jig's
 * geometry.
 */
#include "tests/support/ScriptedMachine.h"

#include "tests/support/TraceText.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Indices into a Record. The first three also index the three-element arrays of the scan geometry,
// so their order must stay; A is the angle in thousandths of a degree.
enum Axis
{
    X,
    Y,
    Z,
    A,
};

constexpr double kPi = 3.141592653589793;

// Requests answered with a reply whatever the records hold.
constexpr std::uint16_t kPosition = 0x0252, kCurrentPosition = 0x0251, kLimits = 0x025B, kScanResult = 0x3503;
constexpr std::uint16_t kToolsInSpindle = 0x3684, kCancelByte = 0x3FD8, kFault = 0x02C8;
constexpr std::uint16_t kMove = 0x0263, kScan = 0x0264, kStop = 0x0273, kClearError = 0x0004;
constexpr std::uint16_t kSpindle = 0x3007, kCentreCommand = 0x3FFF, kCentre = 0x3FFE, kAxisPoints = 0x3FF8;

// Where a write is read back.
std::uint16_t ReadCodeOf(std::uint16_t write)
{
    // Codes in neither this table nor the range below are read back under the code they were
    // written to.
    static const std::map<std::uint16_t, std::uint16_t> pairs = {
        {0x3FE7, 0x3FE6}, {0x3FEF, 0x3FEE}, {0x0285, 0x0284}, {0x3FE8, 0x3FE9}, {0x3107, 0x3106},
        {0x3335, 0x3202}, {0x3FF9, 0x3FF8}, {0x3FF3, 0x3FF2}, {0x3FD6, 0x3FD5}, {0x3FF5, 0x3FF4},
        {0x3FFD, 0x3FFC}, {0x3FF1, 0x3FF0}, {0x3FE4, 0x3FE3}, {0x0281, 0x0280},
    };
    // A block of 64 write codes sits 0x40 above its read codes: 0x3646 is read back at 0x3606.
    if (write >= 0x3640 && write < 0x3680)
        return static_cast<std::uint16_t>(write - 0x40);
    const auto found = pairs.find(write);
    return found == pairs.end() ? write : found->second;
}

bool IsMotionRecord(std::uint16_t code)
{
    // These codes carry two 16-bit speeds and six 32-bit axis values in 28 bytes, and Command does
    // not store them as records.
    return code == 0x0260 || code == 0x0262 || code == kMove || code == kScan;
}

double Radians(double thousandths)
{
    // 350 thousandths are 0.35 degrees, about 0.00611 radians.
    return thousandths / 1000.0 * kPi / 180.0;
}

} // namespace

std::vector<JigBlock> JigBlocks(const CorrectionJig& jig)
{
    // The placement shift is added to both edges of a block, while a size such as m1Width moves
    // just the far edge. With the defaults the first block spans X 164250 to 178250 and Y 336880
    // to 350880. The axis bar's sections are modelled as boxes reaching 10000 to either side of
    // the axis.
    const double dx = jig.shiftX, dy = jig.shiftY;
    return {
        {164000 + dx, 178000 + dx, 337000 + dy, 337000 + jig.m1Width + dy, double(jig.m1Top)},
        {320000 + jig.m2ShiftX + dx, 334000 + jig.m2ShiftX + dx, 337000 + jig.m2ShiftY + dy,
         351000 + jig.m2ShiftY + dy, double(jig.m2Top)},
        {70000 + dx, 90000 + dx, 142500 + dy, 162500 + dy, 70000},
        {210000 + dx, 230000 + dx, 142500 + jig.p2ShiftY + dy, 162500 + jig.p2ShiftY + dy, 70000.0 + jig.p2Rise},
        {jig.viceFace + dx, 75000 + dx, 200000 + dy, 230000 + dy, double(jig.viceTop)},
    };
}

std::string CorrectionJigDescriptionPath()
{
    return std::string(DRAVIK_SOURCE_DIR) + "/tests/support/CorrectionJig.ini";
}

CScriptedMachine::CScriptedMachine(CorrectionJig jigIn) : jig(jigIn)
{
    // An entry here does more than supply values: VendorOut takes a request without data for a
    // read when its code has a record, and for a command otherwise.
    records[0x3FE1] = {10000, 20000, 21650}; // tool sensor position
    records[0x3A01] = {70950};               // selected tool length
    records[0x3FE9] = {50040};               // current tool length
    records[0x3FE6] = {1};                   // magazine corrected
    records[0x3FEE] = {1};                   // rotary axis corrected
    records[0x0284] = {0, 0, 0, 1500, 0, 0}; // limit record
    records[0x3202] = {5000, 6000, 7000, 800, 0, 0};
    records[0x3106] = {1000, 2000, 3000, 400, 0, 0};
    records[kCentre] = {0, 0, 0};
    for (int n = 0; n <= 6; ++n)
        records[static_cast<std::uint16_t>(0x3600 + n)] = {0, 0, 0};
    // Replaces the zeros the loop has just stored for the last code, so this line must follow it.
    records[0x3606] = {111, 222, 333};
}

std::vector<std::vector<int>> CScriptedMachine::WritesOf(std::uint16_t code) const
{
    std::vector<std::vector<int>> values;
    for (const Write& write : writes)
        if (write.code == code)
            values.push_back(write.values);
    return values;
}

std::vector<CScriptedMachine::Record> CScriptedMachine::Moves() const
{
    // The first two values of a logged move are speeds, so the target starts at index 2. This
    // relies on the 28-byte payload, which decodes to eight values.
    std::vector<Record> targets;
    for (const std::vector<int>& values : WritesOf(kMove))
        targets.push_back({values[2], values[3], values[4], values[5], values[6], values[7]});
    return targets;
}

std::vector<CScriptedMachine::Record> CScriptedMachine::Scans() const
{
    std::vector<Record> targets;
    for (const std::vector<int>& values : WritesOf(kScan))
        targets.push_back({values[2], values[3], values[4], values[5], values[6], values[7]});
    return targets;
}

std::string CScriptedMachine::WireText(std::size_t from) const
{
    std::string text;
    // A start at or past the end of the log gives an empty text.
    for (std::size_t i = from; i < wire.size(); ++i)
        text += wire[i] + "\n";
    return text;
}

std::vector<unsigned char> CScriptedMachine::Encode(const std::vector<int>& values, int size) const
{
    std::vector<unsigned char> bytes;
    // The cast keeps the bit pattern of a negative value, so -1 in four bytes goes out as four
    // 0xFF bytes.
    for (const int value : values)
        AppendDeviceUnit(bytes, static_cast<unsigned>(value), size, bigEndian);
    return bytes;
}

std::vector<int> CScriptedMachine::Decode(const std::vector<unsigned char>& data, std::size_t from, int size,
                                          std::size_t count) const
{
    std::vector<int> values;
    // Stops at the last whole value, so short data gives fewer values than count asks for.
    for (std::size_t n = 0; n < count && from + (n + 1) * static_cast<std::size_t>(size) <= data.size(); ++n) {
        std::uint32_t value = 0;
        for (int i = 0; i < size; ++i) {
            // Picks bytes from the most significant down. The little-endian pair 34 12 is taken as
            // index 1, then index 0, and gives 0x1234. Two-byte values come out as 0 to 65535;
            // four-byte ones regain their sign in the cast to int.
            const int byte = bigEndian ? i : size - 1 - i;
            value = (value << 8) | data[from + n * static_cast<std::size_t>(size) + static_cast<std::size_t>(byte)];
        }
        values.push_back(static_cast<int>(value));
    }
    return values;
}

bool CScriptedMachine::VendorOut(std::uint16_t code, const std::vector<unsigned char>& data)
{
    if (unplugged)
        return false;
    // Counted before the hook and the refusal check, so refused requests count too and the hook
    // sees 0 for the first request of a code.
    const int count = m_counts[code]++;
    if (beforeRequest)
        beforeRequest(*this, code, count);
    // Checked again because the hook may have unplugged the machine.
    if (unplugged)
        return false;
    // A refused request leaves the records, the parked reply and the busy counter as they were.
    if (refuse.count(code)) {
        wire.push_back(std::string("refused ").append(HexCode(code)));
        return false;
    }
    // Data makes a request a command whatever its code. A code that gains a record through an
    // earlier write becomes readable from then on.
    const bool read = data.empty() && (code == kPosition || code == kCurrentPosition || code == kLimits ||
                                       code == kScanResult || code == kToolsInSpindle || code == kCancelByte ||
                                       code == kFault || records.count(code));
    m_busy = busyPolls;
    if (read) {
        wire.push_back(std::string("R").append(HexCode(code)));
        // For a silent code m_pending is left alone, so a reply that was parked earlier and not
        // fetched still shows.
        if (!silent.count(code))
            Answer(code);
        return true;
    }
    Command(code, data);
    return true;
}

void CScriptedMachine::Answer(std::uint16_t code)
{
    switch (code) {
    case kPosition:
    case kCurrentPosition:
        m_pending = Encode({position.begin(), position.end()}, 4);
        break;
    case kLimits: {
        // One reply of 48 bytes: the six lower limits, then the six upper ones.
        std::vector<int> both(lower.begin(), lower.end());
        both.insert(both.end(), upper.begin(), upper.end());
        m_pending = Encode(both, 4);
        break;
    }
    case kScanResult: {
        // The result code goes ahead of the six axis values, 28 bytes in all.
        std::vector<int> values{m_scanResult.code};
        values.insert(values.end(), m_scanResult.at.begin(), m_scanResult.at.end());
        m_pending = Encode(values, 4);
        break;
    }
    case kToolsInSpindle:
        m_pending = Encode({toolsInSpindle}, 1);
        break;
    case kCancelByte:
        m_pending = Encode({cancelByte}, 1);
        break;
    case kFault:
        m_pending = Encode({fault[0], fault[1]}, 2);
        break;
    default:
        // VendorOut routes a code here only if it has a record, so the lookup adds no entry.
        m_pending = Encode(records[code], 4);
        break;
    }
}

void CScriptedMachine::Command(std::uint16_t code, const std::vector<unsigned char>& data)
{
    std::vector<int> values;
    std::string text = HexCode(code);
    if (IsMotionRecord(code) && data.size() == 28) {
        // Offsets 0 and 2 hold the speeds; the six axis values start at byte 4.
        values = Decode(data, 0, 2, 2);
        const std::vector<int> target = Decode(data, 4, 4, 6);
        values.insert(values.end(), target.begin(), target.end());
        // The speeds are signed 16-bit words.
        values[0] = static_cast<std::int16_t>(values[0]);
        values[1] = static_cast<std::int16_t>(values[1]);
    } else if (data.size() == 1) {
        values = {data[0]};
    } else if (data.size() == 2) {
        values = Decode(data, 0, 2, 1);
    } else {
        // Other lengths are read as 32-bit words, and bytes after the last whole word are not
        // decoded.
        values = Decode(data, 0, 4, data.size() / 4);
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Sets the target off from the speeds in the log, as in "10 20 : 1 2 3 4 5 6".
        text += IsMotionRecord(code) && i == 2 ? " : " : " ";
        text += std::to_string(values[i]);
    }
    wire.push_back(text);
    // Commands without data appear in the wire log but not in writes.
    if (!data.empty())
        writes.push_back({code, values});

    switch (code) {
    case kMove:
        // The position jumps to the target now; the countdown merely delays the report that the
        // move is done.
        std::copy(values.begin() + 2, values.end(), position.begin());
        StartMotion(code);
        break;
    case kScan: {
        Record target{};
        std::copy(values.begin() + 2, values.end(), target.begin());
        if (touches.empty()) {
            m_scanResult = ScanJig(target);
        } else {
            // Scripted touches take precedence and are used up in order; once they run out, scans
            // go back to the jig.
            m_scanResult = touches.front();
            touches.pop_front();
        }
        position = m_scanResult.at;
        // The error is held back until the countdown ends, so the host sees the scan running
        // first.
        m_errorWhenDone = m_scanResult.code != 0;
        StartMotion(code);
        break;
    }
    case kStop:
        // Cuts a running countdown, even an endless one, to a single further status read and
        // leaves an idle machine idle.
        m_notDone = std::min(m_notDone, 1);
        break;
    case kClearError:
        m_error = false;
        break;
    case kSpindle:
        // Each turn flips the side on which ScanJig puts the pin's eccentricity.
        m_turned = !m_turned;
        StartMotion(code);
        break;
    case kCentreCommand: {
        const std::vector<int>& points = records[kAxisPoints];
        std::vector<int> centre{0, 0, 0};
        // The points are two sets of three coordinates; the centre is the midpoint of each pair,
        // so 1000 and 2001 give 1500. With a record of another size the centre becomes zero.
        if (points.size() == 6) {
            for (int i = 0; i < 3; ++i)
                centre[static_cast<std::size_t>(i)] =
                    static_cast<int>((std::int64_t{points[static_cast<std::size_t>(i)]} + points[static_cast<std::size_t>(i) + 3]) / 2);
        }
        records[kCentre] = centre;
        StartMotion(code);
        break;
    }
    default:
        // Only whole 32-bit words become a record, replacing the old one under the code that reads
        // it back.
        if (!data.empty() && !IsMotionRecord(code) && data.size() % 4 == 0)
            records[ReadCodeOf(code)] = values;
        StartMotion(code);
        break;
    }
}

void CScriptedMachine::StartMotion(std::uint16_t code)
{
    // neverDone is matched against the code of the command itself, not the code that reads it
    // back.
    m_notDone = neverDone.count(code) ? INT_MAX : donePolls;
    // With no polls to wait for, VendorIn would have no countdown to end, so the motion is
    // finished here.
    if (m_notDone == 0)
        Finish();
}

void CScriptedMachine::Finish()
{
    // Turns the held-back error into a visible one, once; it then stays until the clear-error
    // command.
    if (m_errorWhenDone)
        m_error = true;
    m_errorWhenDone = false;
}

std::optional<std::vector<unsigned char>> CScriptedMachine::VendorIn(std::uint16_t code, std::uint16_t length)
{
    if (unplugged)
        return std::nullopt;
    std::vector<unsigned char> reply;
    switch (code) {
    case 0x0001: {
        std::uint32_t word1 = 0;
        // The flag is set before the counter drops, so busyPolls = 2 shows busy on exactly two
        // status reads.
        if (m_busy > 0) {
            word1 |= 0x40;
            --m_busy;
        }
        if (m_notDone > 0) {
            word1 |= 0x20;
            // The read that ends the countdown still reports not done, yet can already carry the
            // error bit below.
            if (--m_notDone == 0)
                Finish();
        }
        if (m_error)
            word1 |= 0x10;
        if (m_pending)
            word1 |= static_cast<std::uint32_t>(m_pending->size()) << 24;
        reply = Encode({static_cast<int>(word0), static_cast<int>(word1)}, 4);
        break;
    }
    case 0x0002:
        reply = {1, 0, 0x34, 0x12};
        // The last two bytes read as 0x1234 in the machine's own byte order.
        if (bigEndian)
            std::swap(reply[2], reply[3]);
        break;
    case 0x0003:
        if (!m_pending)
            return std::nullopt;
        reply = *m_pending;
        // A reply can be fetched once; the next status read announces size 0 unless another read
        // was answered.
        m_pending.reset();
        break;
    default:
        return std::nullopt;
    }
    // Cut to what the host asked for; the rest of a longer reply is lost, as it is no longer
    // parked.
    reply.resize(std::min<std::size_t>(reply.size(), length));
    return reply;
}

bool CScriptedMachine::ControlOut(std::uint16_t code, const void* data, int len)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    // A null pointer or a length of zero or less becomes a request without data, which may then
    // count as a read.
    return VendorOut(code, len > 0 && bytes ? std::vector<unsigned char>(bytes, bytes + len) : std::vector<unsigned char>());
}

int CScriptedMachine::ControlIn(std::uint16_t code, void* buf, int len)
{
    if (len < 0)
        return -1;
    // Clamped before narrowing, since 65536 would otherwise turn into 0. The reply is no longer
    // than len, so the copy below fits.
    const auto reply = VendorIn(code, static_cast<std::uint16_t>(std::min(len, 0xFFFF)));
    if (!reply)
        return -1;
    if (!reply->empty())
        std::memcpy(buf, reply->data(), reply->size());
    return static_cast<int>(reply->size());
}

bool CScriptedMachine::Lock(std::uint32_t)
{
    if (unplugged)
        return false;
    ++lockDepth;
    return true;
}

void CScriptedMachine::Unlock()
{
    // The flag stays set even if a later Lock brings the depth back up.
    if (--lockDepth < 0)
        unbalanced = true;
}

CScriptedMachine::Touch CScriptedMachine::ScanJig(const Record& target) const
{
    // The pin's centre sits off the spindle's axis, on the other side once the spindle turned.
    const double sign = m_turned ? -1.0 : 1.0;
    // With the first block's left face at X 164250, radius 2000 and eccentricity 35, a scan from
    // the left ends with the spindle at 162215, and at 162285 once turned. The mean of the two,
    // 162250, is free of the eccentricity.
    const double offset[3] = {sign * eccentricityX, sign * eccentricityY, 0};
    double from[3], to[3];
    for (int i = 0; i < 3; ++i) {
        from[i] = position[static_cast<std::size_t>(i)] + offset[i];
        to[i] = target[static_cast<std::size_t>(i)] + offset[i];
    }
    const std::optional<double> t = FirstTouch(from, to, target[A]);
    if (!t)
        return {-2, target}; // went all the way without a touch
    // The tolerance absorbs rounding when the pin starts on a face.
    if (*t <= 1e-9)
        return {-1, position}; // touching before it moved
    Record at = target;
    // X, Y and Z stop at the touch, rounded to whole units; the remaining axes take the target's
    // values.
    for (std::size_t i = 0; i < 3; ++i)
        at[i] = static_cast<int>(std::lround(position[i] + *t * (double(target[i]) - position[i])));
    return {0, at};
}

std::optional<double> CScriptedMachine::FirstTouch(const double from[3], const double to[3], int a) const
{
    std::optional<double> first;
    // Keeps the earliest touch on the way, so the order in which the features are tried does not
    // matter.
    const auto take = [&first](double t) {
        if (t >= 0 && t <= 1 && (!first || t < *first))
            first = t;
    };

    // Blocks: the pin's side meets a face within its radius, its tip meets the top.
    const double r = pinRadius;
    for (const JigBlock& block : JigBlocks(jig)) {
        // The faces move outward by the pin's radius so the pin can be treated as a point. The
        // block has no lower bound, and its top is not raised, because the tip touches it
        // directly.
        const double low[3] = {block.x0 - r, block.y0 - r, -std::numeric_limits<double>::infinity()};
        const double high[3] = {block.x1 + r, block.y1 + r, block.top};
        // The path is inside the block where its spans on all three axes overlap. Starting at 0
        // makes a pin that begins inside touch at once.
        double enter = 0, leave = 1;
        bool misses = false;
        for (int i = 0; i < 3 && !misses; ++i) {
            const double d = to[i] - from[i];
            // Without movement on this axis there is nothing to divide by: the pin is either
            // outside for the whole way or not limited by this axis.
            if (d == 0) {
                misses = from[i] < low[i] || from[i] > high[i];
                continue;
            }
            double t0 = (low[i] - from[i]) / d, t1 = (high[i] - from[i]) / d;
            if (t0 > t1)
                std::swap(t0, t1);
            // Going down from Z 135000 to 95000 onto a top of 100300, the pin enters at 34700 /
            // 40000 = 0.8675.
            enter = std::max(enter, t0);
            leave = std::min(leave, t1);
        }
        if (!misses && enter <= leave)
            take(enter);
    }

    // The plate on the rotary axis, met by a pin going straight down.
    const double x0 = 255000 + jig.shiftX, x1 = 285000 + jig.shiftX;
    const double axisY = 152500 + jig.shiftY, axisZ = 60000, half = 10000, halfWidth = 40000;
    // The comparison with from still holds with the eccentricity added, since both ends got the
    // same offset. The pin's radius plays no part here.
    if (to[Z] < from[Z] && to[X] == from[X] && to[Y] == from[Y] && from[X] >= x0 && from[X] <= x1) {
        const double y = from[Y] - axisY;
        const double front = Radians(double(a) + jig.plateTilt);
        const double back = front + Radians(jig.backTilt);
        std::optional<double> face;
        // The upper face counts while it points up and the pin is within the plate's tilted width.
        // Solving its line for the height at y gives, for angle 0, tilt 350 and y = 10000, about
        // 70061.
        if (std::cos(front) > 0 && std::abs(y) <= halfWidth * std::cos(front))
            face = axisZ + (half + y * std::sin(front)) / std::cos(front);
        else if (std::cos(back) < 0 && std::abs(y) <= -halfWidth * std::cos(back))
            face = axisZ + (y * std::sin(back) - half) / std::cos(back);
        // A face above the start or below the end of the path is not touched.
        if (face && *face <= from[Z] && *face >= to[Z])
            take((from[Z] - *face) / (from[Z] - to[Z]));
    }
    return first;
}
