/*
 * Keeps one process-wide failure handler behind a mutex and passes reported failures to it, or
 * prints a line to standard error when none is set.
 */
#include "remote/FailureReport.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace {

std::mutex g_mutex;
RemoteFailureHandler g_handler;

const char* Describe(RemoteFailure failure)
{
    switch (failure)
    {
    case RemoteFailure::OutOfMemory: return "Out of memory.";
    case RemoteFailure::FileOpen: return "The file could not be opened.";
    }
    return "Unknown failure.";
}

} // namespace

RemoteFailureHandler SetRemoteFailureHandler(RemoteFailureHandler handler)
{
    std::lock_guard lock(g_mutex);
    return std::exchange(g_handler, std::move(handler));
}

void ReportRemoteFailure(RemoteFailure failure, const std::string& detail) noexcept
{
    try
    {
        // The handler is copied under the lock and called after its release, so it can report or
        // install another handler without deadlocking on the mutex.
        RemoteFailureHandler handler;
        {
            std::lock_guard lock(g_mutex);
            handler = g_handler;
        }
        if (handler)
            handler(failure, detail);
        else
        {
            std::string line = std::string(Describe(failure)) + " " + detail + "\n";
            std::fputs(line.c_str(), stderr);
        }
    }
    catch (...)
    {
        // Telling the user must never turn a reported failure into a crash.
    }
}
