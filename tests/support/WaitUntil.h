#pragma once

// Waits that let the event loop run: the pseudo-terminal's peers, the timers
// and the queued packets all need it.
#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>

// True once `done` holds; false when `ms` passed first.
inline bool waitUntil(const std::function<bool()> &done, int ms = 5000)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Lets `ms` pass with the event loop running.
inline void settle(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}
