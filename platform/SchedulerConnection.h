#pragma once

typedef struct _http_s http_t;

namespace spooler {

// A connection to the scheduler named by the environment at this moment (CUPS_SERVER or the
// client configuration), with bounded connect and I/O waits and no password prompt. Null when the
// scheduler cannot be reached.
http_t* ConnectToScheduler();

} // namespace spooler
