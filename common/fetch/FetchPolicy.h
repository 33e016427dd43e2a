#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class QNetworkReply;

// The limits every HTTP fetch is held to: a time-out without a byte, a
// deadline for the whole fetch (its redirects included) and a size limit for
// each body, error pages and redirects included. Past any limit the guard
// ends the reply; the fetch then ends with its error.
namespace fetch {

inline constexpr qint64 kMiB = 1024 * 1024;

// A reply that sends nothing for this long (times the time scale) ends.
inline constexpr int kNoByteTimeoutMs = 30000;

// What one kind of fetch may take.
struct Limits {
    qint64 maxBytes = 0;   // the largest body read, whatever its status
    int deadlineMs = 0;    // the whole fetch, times the time scale
};

// Test seam: every time-out of a fetch lasts ms * scale. 1.0 in the program.
// Apart from the board waits' delay scale, so a test may hold a reply while
// a board exchange runs at its own pace.
void SetTimeScale(double scale);
double TimeScale();
// A time-out of `ms` as the time scale makes it (at least 1 ms).
int ScaledMs(int ms);

enum class Stop { None, NoByte, Deadline, TooLarge };
// "no answer", "no complete answer in time", "reply too large" (empty for None).
QString StopText(Stop stop);

// Holds one fetch to its limits. Begin starts the deadline; each reply of the
// fetch (the first, then each redirect's) is watched in turn; every body byte
// read is taken through Take. Past a limit the watched reply is aborted (its
// finished() follows from within) and Stopped() says which limit it was.
class Guard : public QObject {
public:
    explicit Guard(QObject *parent = nullptr);
    ~Guard() override;

    void Begin(const Limits &limits);
    // The fetch's next reply: its byte count starts from zero and every byte
    // it receives restarts the time-out. Its own buffer is bounded, so bytes
    // not read yet wait in the connection, not in memory; an announced
    // length over the limit ends it at once.
    void Watch(QNetworkReply *reply);
    // `n` more body bytes were read from the watched reply. False when they
    // pass the size limit: the reply is aborted already and nothing of the
    // block may be kept.
    bool Take(qint64 n);
    // The fetch is over: the timers stop.
    void End();

    Stop Stopped() const { return m_stop; }
    const Limits &Current() const { return m_limits; }

private:
    void heard();
    void stop(Stop why);
    void unwatch();
    Limits m_limits;
    QNetworkReply *m_reply = nullptr;
    qint64 m_bytes = 0;
    Stop m_stop = Stop::None;
    QTimer m_noByte, m_deadline;
};

} // namespace fetch
