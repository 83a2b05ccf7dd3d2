#pragma once

#include "remote/RemoteControlPort.h"
#include "tests/support/VendorDevice.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The measuring jig of the corrections as the machine sees it: where the probe pin touches, in machine
// coordinates of the spindle (micrometres), before the pin's radius and the spindle's eccentricity are
// taken into account. Every feature is moved together by (shiftX, shiftY), the jig's placement error.
// The description file CorrectionJigDescriptionPath() probes exactly these features.
struct CorrectionJig
{
    int shiftX = 250, shiftY = -120;

    // The magazine's two blocks, 14 mm square at X 171000 and 327000, Y 344000 when in place.
    int m1Top = 100300;
    int m1Width = 14000;             // across Y
    int m2ShiftX = 100, m2ShiftY = 78; // the second block off its place along the magazine
    int m2Top = 100420;

    // The rotary axis: a round bar of radius 10000 along X on the axis (Y 152500, Z 60000), probed at
    // X 80000 (P1) and X 220000 (P2); the bar's second section sits off the axis by these amounts.
    int p2ShiftY = 60, p2Rise = 240;
    // A plate 20 mm thick and 80 mm wide on the axis between X 255000 and 285000: its upper face tilts
    // by (A + plateTilt), its lower face is off parallel by backTilt (thousandths of a degree).
    int plateTilt = 350, backTilt = -200;
    // A vice beside the axis: its left face and top.
    int viceFace = 55430, viceTop = 80550;
};

// A block of the jig, solid below its top.
struct JigBlock
{
    double x0, x1, y0, y1, top;
};

// The blocks of the jig: the magazine's two, the axis bar's two sections and the vice.
std::vector<JigBlock> JigBlocks(const CorrectionJig& jig);

// The correction description (all 26 probe labels) written for CorrectionJig.
std::string CorrectionJigDescriptionPath();

// A Halvo milling machine for the correction tests, stateful and scripted, behind the port interface and
// as a vendor device behind the fake USB transport or the simulator peer. It keeps its position,
// limits and records, moves at once, reports a command as not done for a number of status reads,
// scans by touching the jig with a pin of known size on an eccentric spindle, and answers in either
// byte order. Every request is written to the wire log.
class CScriptedMachine final : public IRemoteControlPort, public IVendorDevice
{
public:
    using Record = std::array<int, 6>;

    // A scan answered from the script instead of the jig: the result code and where it ended.
    struct Touch
    {
        int code = 0;
        Record at{};
    };

    // A write request and its values as the machine decoded them.
    struct Write
    {
        std::uint16_t code;
        std::vector<int> values;
    };

    explicit CScriptedMachine(CorrectionJig jig = {});

    // Script ------------------------------------------------------------------------------------------
    CorrectionJig jig;
    bool bigEndian = false;
    // Status word 0: the state in its low three bits (2 ready, 4 fatal) and the flag bits
    // (0x40 system error, 0x400 and 0x800 occupied, 0x20000 cover open).
    std::uint32_t word0 = 2;
    int donePolls = 3; // status reads that show a command as not done
    int busyPolls = 0; // status reads that show the machine busy after a request
    bool unplugged = false; // every transfer fails
    std::set<std::uint16_t> refuse; // OUT requests of these codes are refused
    std::set<std::uint16_t> silent; // read requests of these codes are never answered
    std::set<std::uint16_t> neverDone; // commands of these codes never finish
    // Called with each OUT request before the machine acts on it and how many of that code came
    // before; the test changes the machine there (opens the cover, unplugs it, ...).
    std::function<void(CScriptedMachine&, std::uint16_t code, int count)> beforeRequest;
    std::deque<Touch> touches; // scans answered from here while it lasts
    int pinRadius = 2000;
    int eccentricityX = 35, eccentricityY = -20; // the pin's centre off the spindle's axis
    Record position{0, 0, 135000, 0, 0, 0};
    Record lower{0, 0, 0, -360000, 0, 0};
    Record upper{400000, 400000, 140000, 360000, 0, 0};
    int cancelByte = 1;     // request 0x3FD8: 0 once the machine's own cancel was pressed
    int toolsInSpindle = 1; // request 0x3684
    std::uint16_t fault[2] = {0x0102, 0x0304}; // request 0x02C8 while fatal
    // Values by read request: the machine's records. A write lands under the code that reads it back.
    std::map<std::uint16_t, std::vector<int>> records;

    // Record ------------------------------------------------------------------------------------------
    std::vector<std::string> wire; // OUT requests with their decoded data; reads as "R<code>"
    std::vector<Write> writes;
    int lockDepth = 0;
    bool unbalanced = false;

    // Writes of one code, in order.
    std::vector<std::vector<int>> WritesOf(std::uint16_t code) const;
    // Targets of the moves (0x0263) and scans (0x0264).
    std::vector<Record> Moves() const;
    std::vector<Record> Scans() const;
    // The wire log from entry `from` on, one entry a line.
    std::string WireText(std::size_t from = 0) const;

    // IVendorDevice -------------------------------------------------------------------------------------
    bool VendorOut(std::uint16_t code, const std::vector<unsigned char>& data) override;
    std::optional<std::vector<unsigned char>> VendorIn(std::uint16_t code, std::uint16_t length) override;

    // IRemoteControlPort ------------------------------------------------------------------------------
    bool Open() override { return !unplugged; }
    bool Close() override { return true; }
    bool IsAlive() override { return !unplugged; }
    bool EnsureOpen() override { return !unplugged; }
    bool PrintFile(const PortFile&, const char*) override { return false; }
    bool ControlOut(std::uint16_t code, const void* data, int len) override;
    int ControlIn(std::uint16_t code, void* buf, int len) override;
    bool BulkOut(const void*, int) override { return false; }
    int BulkIn(void*, int) override { return -1; }
    const std::string& GetPrinterName() override { return m_printerName; }
    bool Lock(std::uint32_t) override;
    void Unlock() override;

private:
    std::vector<unsigned char> Encode(const std::vector<int>& values, int size) const;
    std::vector<int> Decode(const std::vector<unsigned char>& data, std::size_t from, int size, std::size_t count) const;
    void Command(std::uint16_t code, const std::vector<unsigned char>& data);
    void Answer(std::uint16_t code);
    void StartMotion(std::uint16_t code);
    Touch ScanJig(const Record& target) const;
    // Where the scan from `from` toward `to` first touches the jig, as a fraction of the way.
    std::optional<double> FirstTouch(const double from[3], const double to[3], int a) const;
    void Finish();

    std::string m_printerName = "Mevorn Halvo";
    std::map<std::uint16_t, int> m_counts;
    std::optional<std::vector<unsigned char>> m_pending; // reply of the last read request
    int m_busy = 0;
    int m_notDone = 0;
    bool m_error = false;
    bool m_errorWhenDone = false;
    bool m_turned = false;
    Touch m_scanResult{};
};
