#pragma once

#include "abi/TextBuffer.h"

#include <string>

// How the interface objects of a control library reach its one controller: a function that returns
// it, building it on first use, or null when it cannot be built. An object holding only this pointer
// is constant data, valid before any code of the library has run.
template <class TController>
using ControllerAccess = TController* (*)() noexcept;

namespace InterfaceCall {

// Runs one interface operation on the controller. The failure value stands when the controller
// cannot be had or anything throws: no exception leaves the library.
template <class TController, class TResult, class TBody>
TResult Run(ControllerAccess<TController> access, TResult failure, TBody&& body) noexcept
{
    try
    {
        TController* controller = access();
        return controller ? static_cast<TResult>(body(*controller)) : failure;
    }
    catch (...)
    {
        return failure;
    }
}

// A text read by `read(controller, text)`, returned by the text-buffer rule. A buffer of negative
// length could never take it, so nothing is read for it.
template <class TController, class TRead>
int Text(ControllerAccess<TController> access, char* buf, int len, TRead&& read) noexcept
{
    if (buf && len < 0)
        return -1;
    return Run(access, -1, [&](TController& c) {
        std::string text;
        const bool obtained = read(c, text);
        return CopyTextResult(obtained, text, buf, len);
    });
}

// A value read by `read(controller, &value)`: the value, -1 when the read failed.
template <class TController, class TRead>
int Value(ControllerAccess<TController> access, TRead&& read) noexcept
{
    return Run(access, -1, [&](TController& c) {
        int value = 0;
        return read(c, &value) ? value : -1;
    });
}

// True when no pointer is null.
template <class... TPointers>
bool Given(const TPointers*... pointers) noexcept
{
    return ((pointers != nullptr) && ...);
}

} // namespace InterfaceCall
