#pragma once

#include <string>
#include <vector>

// The machines' print queues on the local scheduler. Every call answers with a result: a scheduler
// that is down or stalls makes a listing empty and a query fail within a few seconds.
namespace spooler {

// Queue states as the dialogs read them: 0 means ready.
constexpr unsigned QUEUE_STATUS_READY = 0;
constexpr unsigned QUEUE_STATUS_PAUSED = 0x1;      // stopped, or not accepting jobs
constexpr unsigned QUEUE_STATUS_PRINTING = 0x400;

struct QueueInfo
{
    std::string name;
    std::string makeAndModel; // the machine's driver name
    std::string deviceUri;    // the port
    std::string info;         // the comment
    unsigned status = QUEUE_STATUS_READY;
};

// True for a name the scheduler can give a queue: 1 to 127 bytes, no blank, control character,
// slash, backslash, question mark, quote or number sign. Other names are refused before any request,
// so a name never changes which resource a request reaches.
bool IsQueueName(const std::string& name);

// The scheduler's printer queues (classes left out); false with an empty list when it cannot be asked.
bool ListQueues(std::vector<QueueInfo>& queues);

// One queue by its exact name; false when the scheduler cannot be asked or has no such queue.
bool QueryQueue(const std::string& name, QueueInfo& info);

} // namespace spooler
