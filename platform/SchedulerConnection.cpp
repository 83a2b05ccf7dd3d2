#include "platform/SchedulerConnection.h"

#include <cups/cups.h>

namespace spooler {
namespace {

constexpr int kConnectMilliseconds = 3000;
constexpr double kIoSeconds = 10.0;

// A stalled scheduler ends the request instead of being waited for again.
int GiveUp(http_t*, void*)
{
    return 0;
}

// The program has no way to ask for a password here; a scheduler that wants one refuses the call.
const char* NoPassword(const char*, http_t*, const char*, const char*, void*)
{
    return nullptr;
}

} // namespace

http_t* ConnectToScheduler()
{
    // Forget the server cached by an earlier call, so the current environment decides.
    cupsSetServer(nullptr);
    cupsSetPasswordCB2(NoPassword, nullptr);
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                kConnectMilliseconds, nullptr);
    if (http)
        httpSetTimeout(http, kIoSeconds, GiveUp, nullptr);
    return http;
}

} // namespace spooler
