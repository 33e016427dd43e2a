#include "Delay.h"

#include "DataPath.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QCursor>
#include <QTimer>

namespace platform {
namespace {
// How often WaitUntil checks its condition when no event comes.
constexpr int kConditionCheckMs = 250;
bool g_terminating = false;
double g_scale = 1.0;
int g_waitDepth = 0;
} // namespace

namespace {
bool waitFor(int ms, const std::function<bool()> *done, double scale = g_scale)
{
    if (g_terminating)
        return done && (*done)();
    // The events that run meanwhile are not the waiting handler's own.
    const OutsideDataPath otherEvents;
    const qint64 scaled = ms <= 0 ? 0 : qint64(ms * scale + 0.5);
    QDeadlineTimer deadline(scaled);
    // The wake-up timer guarantees that the blocking processEvents() below
    // returns by the deadline even when nothing else happens.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(int(scaled));
    ProcessMessages();
    while (!g_terminating && !deadline.hasExpired()) {
        if (done && (*done)())
            return true;
        if (!wake.isActive())
            wake.start(int(qMax<qint64>(0, deadline.remainingTime())));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        // A wait inside a handler that was itself called from a queued call
        // must still see the calls queued before it (the next received
        // packet): the event dispatcher alone only runs newly posted ones there.
        QCoreApplication::sendPostedEvents();
    }
    return done && (*done)();
}
} // namespace

void Delay(int ms)
{
    waitFor(ms, nullptr);
}

bool DelayUntil(int ms, const std::function<bool()> &done)
{
    if (done())
        return true;
    return waitFor(ms, &done);
}

bool WaitRealTime(int ms, const std::function<bool()> &done)
{
    if (done())
        return true;
    return waitFor(ms, &done, 1.0);
}

void ProcessMessages()
{
    const OutsideDataPath otherEvents;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void WaitUntil(const std::function<bool()> &done)
{
    const OutsideDataPath otherEvents;
    QTimer wake;
    wake.start(kConditionCheckMs);
    ProcessMessages();
    while (!g_terminating && !done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        // As in Delay: calls queued before this loop began still run.
        QCoreApplication::sendPostedEvents();
    }
}

bool Terminating() { return g_terminating; }
void SetTerminating(bool on) { g_terminating = on; }

void SetDelayScale(double scale) { g_scale = scale < 0 ? 0 : scale; }
double DelayScale() { return g_scale; }
int ScaledMs(int ms) { return int(qMax<qint64>(1, qint64(ms * g_scale + 0.5))); }

void StartWait()
{
    if (g_waitDepth++ == 0 && qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void StopWait()
{
    if (g_waitDepth <= 0)
        return;
    if (--g_waitDepth == 0 && qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::restoreOverrideCursor();
}

} // namespace platform
