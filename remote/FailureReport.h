#pragma once

#include <functional>
#include <string>

// Failures of the device code that the user must be told about, not only the caller. The host installs
// a handler that shows them; without one they are written to the standard error stream.
enum class RemoteFailure
{
    OutOfMemory, // a buffer could not be allocated
    FileOpen,    // a file to be sent could not be opened; the detail names the file and the reason
};

using RemoteFailureHandler = std::function<void(RemoteFailure failure, const std::string& detail)>;

// Installs `handler` for the whole process (an empty one restores the default) and returns the one
// installed before.
RemoteFailureHandler SetRemoteFailureHandler(RemoteFailureHandler handler);

void ReportRemoteFailure(RemoteFailure failure, const std::string& detail) noexcept;
