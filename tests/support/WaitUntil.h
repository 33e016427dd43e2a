#pragma once

// Waits that let the event loop run: the pseudo-terminal's peers, the timers
// and the queued packets all need it.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <functional>
#include <memory>

// Runs the event loop until something happened or `ms` passed. It sleeps
// while nothing happens: a wait that spins takes a core from the peers,
// programs and timers it waits for, which on a busy machine is most of them.
inline void letEventsRun(int ms = 5)
{
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(ms);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// True once `done` holds; false when `ms` passed first.
inline bool waitUntil(const std::function<bool()> &done, int ms = 5000)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        letEventsRun();
    }
    return true;
}

// Lets every call queued so far run (false after `ms`): a call queued now
// runs after them. What they would have done is done once it returns.
inline bool waitForQueuedCalls(int ms = 5000)
{
    auto ran = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(QCoreApplication::instance(), [ran] { *ran = true; }, Qt::QueuedConnection);
    return waitUntil([ran] { return *ran; }, ms);
}
