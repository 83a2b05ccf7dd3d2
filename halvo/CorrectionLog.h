#pragma once

#include <ctime>
#include <string>
#include <string_view>

// The correction log: one plain-text file per process, named by the run in progress. A run sets the
// path at its start and clears it at its end; lines written while no path is set go nowhere. Each
// line is the local time "YYYY/MM/DD hh:mm:ss", a blank and the text, ended by CR LF. The file is
// only ever appended to. One lock guards the path and every append, so lines of several threads
// never mix. Logging never fails a run: a line that cannot be written is dropped.

// Makes `path` the log path when the file can be opened for appending (it is created if missing);
// otherwise, and for a null path, false and the path stays as it was.
bool SetCorrectionLogPath(const char* path) noexcept;

// Empties the log path: later lines are dropped until a path is set again.
void ClearCorrectionLogPath() noexcept;

// Whether `path` names a regular file that can be opened for appending, creating it if missing; an
// existing file keeps its contents.
bool ProbeCorrectionLogFile(const char* path) noexcept;

// Formats the text printf-style (numbers in the C locale) and appends it as one stamped line.
// False when no path is set or the line could not be written.
bool WriteCorrectionLog(const char* format, ...) noexcept __attribute__((format(printf, 1, 2)));

// Name of the correction source in its error lines.
inline constexpr const char* kCorrectionLogSource = "HalvoQn3CorrectionControl";

// Logs an error of the correction: "HalvoQn3CorrectionControl L<place>: ERROR (<result name>)", with
// ": LABEL = <label>" after it when a label is given. `place` tells which check found the error.
bool WriteCorrectionError(int place, int result, const char* label = nullptr) noexcept;

// The stamped line of a text: FormatLogTime(), a blank, the text and "\n".
std::string FormatCorrectionLogLine(std::string_view text);

// The present local time as "%Y/%m/%d %H:%M:%S"; empty when it cannot be formatted.
std::string FormatLogTime();

// Appends the line to the log file, each "\n" stored as CR LF. False when no path is set, the line is
// empty or the file cannot be written.
bool AppendCorrectionLogLine(std::string_view line) noexcept;

// Where the log's present time comes from; tests set a fixed one. Null restores the system time.
using CorrectionLogTimeSource = std::time_t (*)();
void SetCorrectionLogTimeSource(CorrectionLogTimeSource source) noexcept;
