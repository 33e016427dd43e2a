#pragma once

// The longest pause of the event loop of this thread while a job runs: the
// loop is probed every millisecond, from the click that starts the job to
// its end. The same probe over an idle loop is the floor beside it.
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace bench {

struct Pause {
    double longestMs = 0;
    qint64 spanMs = 0;
};

// Runs `start` from inside the event loop and probes the loop every
// millisecond until `running` is false and at least `minMs` have passed.
inline Pause LongestPause(const std::function<void()> &start, const std::function<bool()> &running, qint64 minMs)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, longest = 0;
    const auto tick = [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    };
    QEventLoop loop;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, &loop, [&] {
        tick();
        if (!running() && clock.elapsed() >= minMs)
            loop.quit();
    });
    probe.start();
    // The click comes in as any event does: its own time is a pause too.
    QTimer::singleShot(0, &loop, [&] {
        tick();
        start();
    });
    loop.exec();
    return {double(longest) / 1e6, clock.elapsed()};
}

} // namespace bench
