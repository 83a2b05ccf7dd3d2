/*
 * Turns printf-style messages into time-stamped lines and appends them to the file whose path is
 * currently set. WriteCorrectionError goes through WriteCorrectionLog, which formats the text,
 * stamps it and hands the line to AppendCorrectionLogLine. Only the path is kept between lines;
 * the file is opened anew for each one. Failures, exceptions included, come back from the writing
 * functions as false.
 */
#include "halvo/CorrectionLog.h"

#include "halvo/CorrectionNumber.h"
#include "halvo/CorrectionResult.h"
#include "platform/RegularFile.h"
#include "platform/SharedObject.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <locale.h>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using ipc::detail::CFileDescriptor;

std::mutex g_logLock;
std::string g_logPath; // guarded by g_logLock

std::atomic<CorrectionLogTimeSource> g_timeSource{nullptr};

// Opens the file for appending, creating it if missing. Without blocking, so a FIFO or device under
// the name cannot hang a run; only a regular file is accepted.
bool OpenForAppend(const char* path, CFileDescriptor& file)
{
    if (!path || !*path)
        return false;
    // O_APPEND moves each write to the current end of the file, even if another process has added
    // to it. O_NOCTTY keeps a terminal under this name from becoming the controlling one.
    file.Reset(::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666));
    struct stat info{};
    // Checks the opened descriptor, not the path, so the file tested is the one that gets written.
    return file.Get() >= 0 && ::fstat(file.Get(), &info) == 0 && S_ISREG(info.st_mode);
}

// The line as a text stream stores it: every line feed as CR LF.
std::string TextModeBytes(std::string_view line)
{
    std::string bytes;
    bytes.reserve(line.size() + 2);
    for (const char c : line) {
        if (c == '\n')
            bytes += '\r';
        bytes += c;
    }
    return bytes;
}

// Switches only the calling thread's locale, so the host's other threads are not disturbed.
class CCLocaleScope
{
public:
    CCLocaleScope() : m_previous(uselocale(CorrectionCLocale())) {}
    ~CCLocaleScope() { uselocale(m_previous); }
    CCLocaleScope(const CCLocaleScope&) = delete;
    CCLocaleScope& operator=(const CCLocaleScope&) = delete;

private:
    locale_t m_previous;
};

bool FormatInCLocale(const char* format, va_list args, std::string& text) noexcept
{
    try {
        const CCLocaleScope scope;
        va_list sizing;
        // Formatting uses up a va_list, so the measuring pass gets a copy and args stays fresh for
        // the second pass.
        va_copy(sizing, args);
        const int length = std::vsnprintf(nullptr, 0, format, sizing);
        va_end(sizing);
        if (length < 0)
            return false;
        // The measured length leaves out the terminating zero: "abc" gives 3 and needs 4 chars, of
        // which the assign below takes 3.
        std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        text.assign(buffer.data(), static_cast<std::size_t>(length));
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

bool ProbeCorrectionLogFile(const char* path) noexcept
{
    CFileDescriptor file;
    return OpenForAppend(path, file);
}

bool SetCorrectionLogPath(const char* path) noexcept
{
    try {
        const std::lock_guard lock(g_logLock);
        // Probing takes no lock itself, so it may run while g_logLock is held; a logging call here
        // would deadlock. It also refuses null before the assignment below.
        if (!ProbeCorrectionLogFile(path))
            return false;
        g_logPath = path;
        return true;
    } catch (...) {
        return false;
    }
}

void ClearCorrectionLogPath() noexcept
{
    const std::lock_guard lock(g_logLock);
    g_logPath.clear();
}

void SetCorrectionLogTimeSource(CorrectionLogTimeSource source) noexcept
{
    g_timeSource = source;
}

std::string FormatLogTime()
{
    // Read once, so a source reset to null by another thread cannot slip in between the test and
    // the call.
    const CorrectionLogTimeSource source = g_timeSource;
    const std::time_t now = source ? source() : std::time(nullptr);
    std::tm local{};
    char stamp[128];
    if (!localtime_r(&now, &local))
        return {};
    const std::size_t length = std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &local);
    return std::string(stamp, length);
}

std::string FormatCorrectionLogLine(std::string_view text)
{
    std::string line = FormatLogTime();
    line += ' ';
    line += text;
    line += '\n';
    return line;
}

bool AppendCorrectionLogLine(std::string_view line) noexcept
{
    try {
        if (line.empty())
            return false;
        // Converted before locking, so other threads wait only for the file work.
        const std::string bytes = TextModeBytes(line);
        const std::lock_guard lock(g_logLock);
        CFileDescriptor file;
        return !g_logPath.empty() && OpenForAppend(g_logPath.c_str(), file) &&
               WriteAll(file.Get(), bytes.data(), bytes.size());
    } catch (...) {
        return false;
    }
}

bool WriteCorrectionLog(const char* format, ...) noexcept
{
    if (!format)
        return false;
    va_list args;
    va_start(args, format);
    std::string text;
    // FormatInCLocale lets no exception out, so va_end is reached on every path.
    const bool formatted = FormatInCLocale(format, args, text);
    va_end(args);
    try {
        return formatted && AppendCorrectionLogLine(FormatCorrectionLogLine(text));
    } catch (...) {
        return false;
    }
}

bool WriteCorrectionError(int place, int result, const char* label) noexcept
{
    // The label is passed as an argument, not joined to the format, so a percent sign in it is
    // printed as it stands.
    if (label)
        return WriteCorrectionLog("%s L%d: ERROR (%s): LABEL = %s", kCorrectionLogSource, place,
                                  CorrectionResultName(result), label);
    return WriteCorrectionLog("%s L%d: ERROR (%s)", kCorrectionLogSource, place, CorrectionResultName(result));
}
