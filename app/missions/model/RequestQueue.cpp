#include "RequestQueue.h"

#include <algorithm>

namespace missions {

RequestQueue::RequestQueue(std::function<void(const QByteArray &)> send, QObject *parent)
    : QObject(parent)
    , m_send(std::move(send))
{
    m_waitTimer.setSingleShot(true);
    connect(&m_waitTimer, &QTimer::timeout, this, [this] {
        if (m_out && m_out->request.waitMs > 0)
            expire();
    });
}

void RequestQueue::Take(QObject *owner, std::function<void()> start)
{
    if (!owner)
        return;
    Turn turn;
    turn.owner = owner;
    turn.start = std::move(start);
    // An owner that goes while it waits or holds the turn lets the next one in.
    turn.gone = connect(owner, &QObject::destroyed, this, [this] { schedule(); });
    m_turns.push_back(std::move(turn));
    schedule();
}

bool RequestQueue::Ask(QObject *owner, Request request)
{
    if (!owner || !m_turn || m_turn->owner != owner || m_turn->ending)
        return false;
    m_turn->requests.push_back({std::move(request), 0});
    schedule();
    return true;
}

void RequestQueue::Release(QObject *owner)
{
    if (owner && m_turn && m_turn->owner == owner) {
        m_turn->ending = true;
        schedule();
    }
}

void RequestQueue::Single(QObject *owner, Request request)
{
    Take(owner, [this, owner = QPointer<QObject>(owner), request = std::move(request)]() mutable {
        Ask(owner, std::move(request));
        Release(owner);
    });
}

void RequestQueue::Answer(int key, bool endsAny)
{
    if (!m_out || (m_out->request.answer != key && !endsAny))
        return;
    if (m_out->owed > 1) {
        --m_out->owed;   // an answer to an earlier send of a request that is done
        return;
    }
    Outstanding out = std::move(*m_out);
    m_out.reset();
    m_waitTimer.stop();
    schedule();
    if (out.owed == 0 && out.sent > 1) {
        // The answers to the other sends come later (or never): they are
        // waited for, one more wait of the request at most, and dropped.
        Outstanding owed;
        owed.request.answer = out.request.answer;
        owed.request.ticks = out.request.ticks;
        owed.request.waitMs = out.request.waitMs;
        owed.owed = out.sent - 1;
        await(std::move(owed));
    }
    if (out.owed == 0 && out.owner && out.request.done)
        out.request.done(true);
    // The next request goes out as soon as the answer is taken, not one pass of the event loop later.
    if (m_scheduled)
        pump();
}

void RequestQueue::Tick()
{
    ++m_ticks;
    if (m_out && m_out->request.waitMs <= 0 && m_ticks >= m_out->deadline)
        expire();
}

void RequestQueue::expire()
{
    Outstanding out = std::move(*m_out);
    m_out.reset();
    m_waitTimer.stop();
    schedule();
    if (out.owed > 0 || !out.owner)
        return;
    if (out.request.tries > 1 && m_turn && m_turn->owner == out.owner) {
        --out.request.tries;
        m_turn->requests.push_front({std::move(out.request), out.sent});
        return;
    }
    if (out.request.done)
        out.request.done(false);
}

void RequestQueue::schedule()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(this, [this] { pump(); }, Qt::QueuedConnection);
}

void RequestQueue::await(Outstanding out)
{
    out.deadline = m_ticks + std::max<std::uint32_t>(out.request.ticks, 1) - 1;
    if (out.request.waitMs > 0)
        m_waitTimer.start(out.request.waitMs);
    m_out = std::move(out);
}

void RequestQueue::send(Queued queued, QObject *owner)
{
    Request &request = queued.request;
    const bool waits = request.answer != kNoAnswer;
    const QByteArray payload = request.payload;
    std::function<void(bool)> done;
    if (waits) {
        // Outstanding before it goes: sending runs events, so the answer may come inside.
        Outstanding out;
        out.request = std::move(request);
        out.owner = owner;
        out.sent = queued.sent + 1;
        await(std::move(out));
    } else {
        done = std::move(request.done);
    }
    QPointer<QObject> alive(owner);
    ++m_sendDepth;
    m_send(payload);
    --m_sendDepth;
    if (done && alive)
        done(true);
}

void RequestQueue::pump()
{
    m_scheduled = false;
    // A pump inside a send inside a send leaves the work to the sends below,
    // which go on once they return. One level is let in: a send may be held
    // by a modal window that the events it runs opened, and the requests go
    // on meanwhile.
    if (m_sendDepth > 1)
        return;
    for (;;) {
        if (m_out)
            return;
        if (!m_turn) {
            while (!m_turns.empty() && !m_turns.front().owner) {
                disconnect(m_turns.front().gone);
                m_turns.pop_front();
            }
            if (m_turns.empty())
                return;
            m_turn = std::move(m_turns.front());
            m_turns.pop_front();
            if (auto start = std::move(m_turn->start))
                start();
            continue;
        }
        if (!m_turn->owner) {
            endTurn();
            continue;
        }
        if (!m_turn->requests.empty()) {
            Queued queued = std::move(m_turn->requests.front());
            m_turn->requests.pop_front();
            send(std::move(queued), m_turn->owner);
            continue;
        }
        if (m_turn->ending) {
            endTurn();
            continue;
        }
        return;
    }
}

void RequestQueue::endTurn()
{
    disconnect(m_turn->gone);
    m_turn.reset();
}

} // namespace missions

#include "moc_RequestQueue.cpp"
