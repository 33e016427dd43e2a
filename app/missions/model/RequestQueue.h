#pragma once

// One request at a time to a board resource that keeps one answer area (the
// WayBoard's memory card; parameter sets and waypoint lists work alike).
//
// An owner takes a turn; while its turn runs, only its requests go out, one
// after the other, each waiting for its answer, its time-out and its tries.
// Other owners wait for the turn to end. An owner that goes loses its turn and
// its waiting requests; an answer to a request whose owner went reaches nobody
// and the next turn starts only after that answer or its time-out, so it
// never lands in someone else's transfer.
//
// An answer names only what it answers (its key), not which send of a request
// sent again. The board answers in order, so of a request sent n times the
// first answer with its key ends it, and n - 1 answers are still owed. Nothing
// else goes out until they have come, each dropped, or until one more wait of
// the request has passed: an answer to an earlier send never ends the next
// request with the same key.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

namespace missions {

class RequestQueue : public QObject {
    Q_OBJECT
public:
    static constexpr int kNoAnswer = -1;

    struct Request {
        QByteArray payload;
        int answer = kNoAnswer;    // key of the answer that ends the wait; kNoAnswer: done once sent
        std::uint32_t ticks = 0;   // wait until the tick count passes this many ticks, less one, after the send
        int waitMs = 0;            // or this long (ticks 0)
        int tries = 1;             // sends before the request fails
        std::function<void(bool answered)> done;
    };

    // `send` puts one request on the line.
    explicit RequestQueue(std::function<void(const QByteArray &)> send, QObject *parent = nullptr);

    // Asks for a turn for `owner`; `start` runs when the turn begins.
    void Take(QObject *owner, std::function<void()> start);
    // A request within the running turn of `owner`; false (nothing sent) when it has none.
    bool Ask(QObject *owner, Request request);
    // Ends the turn of `owner` once its requests are done.
    void Release(QObject *owner);
    // One request as a turn of its own.
    void Single(QObject *owner, Request request);

    // An answer with `key` arrived; `endsAny` (an error answer) ends whatever wait runs.
    void Answer(int key, bool endsAny = false);
    // One tick of the waits.
    void Tick();

    QObject *Holder() const { return m_turn ? m_turn->owner.data() : nullptr; }
    bool Idle() const { return !m_turn && m_turns.empty(); }
    std::size_t WaitingTurns() const { return m_turns.size(); }

private:
    struct Queued {
        Request request;
        int sent = 0;   // sends of it already on the line (a request sent again)
    };
    struct Turn {
        QPointer<QObject> owner;
        std::function<void()> start;
        std::deque<Queued> requests;
        bool ending = false;
        QMetaObject::Connection gone;
    };
    struct Outstanding {
        Request request;
        QPointer<QObject> owner;
        std::uint32_t deadline = 0;
        int sent = 1;    // sends of the request on the line, this one included
        int owed = 0;    // not 0: the request is done, and these answers to its earlier sends are dropped
    };

    void schedule();
    void pump();
    void send(Queued queued, QObject *owner);
    // Starts the wait of `out` (its ticks or its time) and makes it the one outstanding.
    void await(Outstanding out);
    void expire();
    void endTurn();

    std::function<void(const QByteArray &)> m_send;
    std::deque<Turn> m_turns;
    std::optional<Turn> m_turn;
    std::optional<Outstanding> m_out;
    std::uint32_t m_ticks = 0;
    QTimer m_waitTimer;
    bool m_scheduled = false;
    int m_sendDepth = 0;   // sends on the stack: a send runs events, which may run a modal window
};

} // namespace missions
