#pragma once

// Waits of the tests: each one waits for the state it needs, never for a fixed time, so the suite
// passes on a machine shared with other work.

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>

#include <chrono>
#include <functional>
#include <thread>

// How long a test waits for a state before it fails. Only a fault makes a wait end this way, so it
// is generous: the sanitizer build on two cores busy with other work must never reach it.
inline constexpr int STATE_WAIT_MS = 60000;

// Looks at done() every few milliseconds until it holds, at most timeoutMs; whether it came to
// hold. For states other threads or processes bring about.
inline bool PollUntil(const std::function<bool()>& done, int timeoutMs = STATE_WAIT_MS)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Serves the thread's events until done() holds, at most timeoutMs; whether it came to hold.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = STATE_WAIT_MS)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// Serves every event that is due now, and the events those bring in turn, until a pass finds
// nothing more to do: whatever the last input started has then happened, however slowly the
// machine runs. What a timer starts later is not waited for. A timer that keeps firing (another
// test's poll) cannot hold the test here: the passes are bounded.
inline void ServePendingEvents()
{
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher)
        return;
    for (int pass = 0; pass < 200; ++pass) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!dispatcher->processEvents(QEventLoop::AllEvents))
            return;
    }
}
