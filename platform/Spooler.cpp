/*
 * Asks the CUPS scheduler over IPP which print queues it has and in what state they are.
 * ListQueues and QueryQueue each build a request and hand it to Ask, which adds the wanted
 * attributes, opens a connection for this one call and passes a successful response to ReadQueues.
 * The queues come back through an output vector, and a false result means that no usable answer
 * was had.
 */
#include "platform/Spooler.h"

#include "platform/SchedulerConnection.h"

#include <cups/cups.h>

#include <new>

namespace spooler {
namespace {

const char* const kAttributes[] = {"printer-name", "printer-make-and-model", "device-uri", "printer-info",
                                   "printer-state", "printer-is-accepting-jobs"};

// The first value of attr; an attribute without a string value gives an empty string, since
// std::string must not be built from null.
std::string Text(ipp_attribute_t* attr)
{
    const char* s = ippGetString(attr, 0, nullptr);
    return s ? std::string(s) : std::string();
}

// Reads the queues of a response, one per printer group.
void ReadQueues(ipp_t* response, std::vector<QueueInfo>& queues)
{
    QueueInfo q;
    bool inGroup = false;
    int state = IPP_PSTATE_IDLE;
    bool accepting = true;
    // Ends one group: a named queue is stored, then all values return to their defaults so that
    // nothing carries over to the next printer. Stopped or not accepting is tested first, so a
    // queue that still prints but refuses new jobs counts as paused.
    auto flush = [&] {
        if (inGroup && !q.name.empty()) {
            if (state == IPP_PSTATE_STOPPED || !accepting)
                q.status = QUEUE_STATUS_PAUSED;
            else if (state == IPP_PSTATE_PROCESSING)
                q.status = QUEUE_STATUS_PRINTING;
            queues.push_back(q);
        }
        q = QueueInfo();
        state = IPP_PSTATE_IDLE;
        accepting = true;
        inGroup = false;
    };
    for (ipp_attribute_t* attr = ippFirstAttribute(response); attr; attr = ippNextAttribute(response)) {
        const char* name = ippGetName(attr);
        if (!name) {
            flush(); // a separator between groups
            continue;
        }
        if (ippGetGroupTag(attr) != IPP_TAG_PRINTER)
            continue;
        inGroup = true;
        const std::string key = name;
        if (key == "printer-name")
            q.name = Text(attr);
        else if (key == "printer-make-and-model")
            q.makeAndModel = Text(attr);
        else if (key == "device-uri")
            q.deviceUri = Text(attr);
        else if (key == "printer-info")
            q.info = Text(attr);
        else if (key == "printer-state")
            state = ippGetInteger(attr, 0);
        else if (key == "printer-is-accepting-jobs")
            accepting = ippGetBoolean(attr, 0) != 0;
    }
    // No separator follows the last group, so it is stored here; if one did, inGroup is false and
    // nothing is added twice.
    flush();
}

// Sends request and reads its queues; the request is consumed.
bool Ask(ipp_t* request, std::vector<QueueInfo>& queues)
{
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(sizeof kAttributes / sizeof kAttributes[0]), nullptr, kAttributes);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    http_t* http = ConnectToScheduler();
    if (!http) {
        // cupsDoRequest frees the request it sends; without a connection it is never called, so
        // the request is freed here.
        ippDelete(request);
        return false;
    }
    ipp_t* response = cupsDoRequest(http, request, "/");
    httpClose(http);
    if (!response)
        return false;
    // IPP success codes run from 0 up to this one; a refusal also arrives as a response, but with
    // a higher code, and its attributes are not read.
    const bool ok = ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE;
    try {
        if (ok)
            ReadQueues(response, queues);
    } catch (const std::bad_alloc&) {
        // Storing queues may run out of memory; the response is a plain C object that no
        // destructor frees, and a half-read list is dropped.
        ippDelete(response);
        queues.clear();
        return false;
    }
    ippDelete(response);
    return ok;
}

} // namespace

bool IsQueueName(const std::string& name)
{
    if (name.empty() || name.size() > 127)
        return false;
    // The unsigned type matters: as negative chars, UTF-8 bytes from 0x80 up would compare below
    // the space and be refused.
    for (const unsigned char c : name) {
        if (c <= ' ' || c == 0x7f || c == '/' || c == '\\' || c == '?' || c == '\'' || c == '"' || c == '#')
            return false;
    }
    return true;
}

bool ListQueues(std::vector<QueueInfo>& queues)
{
    queues.clear();
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_ENUM, "printer-type", 0);
    // The mask picks the class bit and the type above wants it 0, so printer classes are left out
    // of the list.
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_ENUM, "printer-type-mask", CUPS_PRINTER_CLASS);
    if (Ask(request, queues))
        return true;
    queues.clear();
    return false;
}

bool QueryQueue(const std::string& name, QueueInfo& info)
{
    if (!IsQueueName(name))
        return false;
    char uri[HTTP_MAX_URI];
    if (httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                         name.c_str()) != HTTP_URI_STATUS_OK)
        return false;
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    std::vector<QueueInfo> found;
    if (!Ask(request, found))
        return false;
    // Only an exact name match counts, so an answer about another queue gives false and leaves
    // info unchanged.
    for (const QueueInfo& q : found) {
        if (q.name == name) {
            info = q;
            return true;
        }
    }
    return false;
}

} // namespace spooler
