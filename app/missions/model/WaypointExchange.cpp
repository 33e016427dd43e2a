/*
 * Runs the WayBoard's point exchanges as jobs, one at a time: each job takes a turn in its own
 * RequestQueue, whose send does nothing, so the queue only orders the turns, and the job runs
 * whole inside that turn under a PollPause. The steps send frames and then poll with Wait, while
 * the 'W' and 'X' handlers set FAckIndex and feed ReadBack. Wait keeps the first reason an
 * exchange must end in m_interrupted, which the steps return.
 */
#include "WaypointExchange.h"

#include "MissionsNeeds.h"
#include "PollPause.h"

#include "platform/Delay.h"

#include <algorithm>

namespace missions {

namespace {

// A stop or a lost port is noticed within 25 ms of a wait.
constexpr int kSliceMs = 25;     // a wait looks for a stop this often
constexpr int kRecordOffset = 2; // 'X': count, index, record

} // namespace

// ---------------------------------------------------------------- read-back

void ReadBackState::Start()
{
    ReceivedIndex = 240;
    ReceivedCount = 255;
    // The first 'x' asks for point 1; ReadBoardList raises Wanted after each point that came.
    Wanted = 1;
}

std::optional<ReadBackState::Step> ReadBackState::Take(const std::uint8_t *data, int size)
{
    if (!data || size < kRecordOffset + WaypointRecord::kSize)
        return std::nullopt;
    const std::uint8_t count = data[0];
    const std::uint8_t index = data[1];
    // More points than a list holds is no answer of a WayBoard.
    if (count > kMaxPoints || index > kMaxPoints)
        return std::nullopt;
    // An answer with count 0 is taken for any index; any other answer only for the point asked
    // for.
    if (index != Wanted && count != 0)
        return std::nullopt;
    ReceivedCount = count;
    ReceivedIndex = index;
    Step step;
    // Point 1 starts the list over, and the reset LastReadBackIndex lets it be added again.
    if (index == 1) {
        step.restart = true;
        LastReadBackIndex = 255;
    }
    // An empty list brings no point, and a point answered twice, say 4 then 4, is added once.
    if (count == 0 || index == LastReadBackIndex)
        return step;
    step.point = WaypointRecord::Read(data + kRecordOffset, size - kRecordOffset);
    LastReadBackIndex = index;
    return step;
}

// ---------------------------------------------------------------- jobs

WaypointExchange::WaypointExchange(QObject *parent)
    : QObject(parent)
    , m_turns([](const QByteArray &) {}, this)
{
}

WaypointExchange::~WaypointExchange() = default;

void WaypointExchange::Attach(boardlink::FrameLink *link)
{
    m_subscriptions.Attach(link);
    // Acks count only from the WayBoard; points are taken from any sender.
    m_subscriptions.Subscribe({'W', boardlink::Sender::WayBoard}, [this](boardlink::FramePayload p) { OnWaypointAck(p); });
    m_subscriptions.Subscribe({'X'}, [this](boardlink::FramePayload p) { OnWaypointReceived(p); });
}

void WaypointExchange::RunJob(QObject *owner, std::function<void()> job)
{
    m_waiting.removeAll(QPointer<QObject>());
    // Each job's own token is the queue's owner: deleting it ends the turn, or drops a job still
    // waiting.
    auto *token = new QObject(this);
    QPointer<QObject> alive(token);
    m_waiting.append(alive);
    // A job whose owner goes before its turn goes with it.
    if (owner)
        connect(owner, &QObject::destroyed, token, [this, alive] {
            // A running job was taken off m_waiting when it started, so its owner going then no
            // longer ends it.
            if (m_waiting.contains(alive))
                delete alive.data();
        });
    m_turns.Take(token, [this, alive, job = std::move(job)] {
        if (!alive)
            return;
        m_waiting.removeAll(alive);
        // Each job starts with no stop, no reason and no report, whatever the previous job left.
        m_inJob = true;
        m_stop = false;
        m_interrupted.reset();
        m_interruptReported = false;
        {
            // The poll goes on however the job ends, unless an outer job still pauses it.
            const PollPause pause;
            job();
        }
        m_inJob = false;
        m_stop = false;
        // The turn ends with its token.
        delete alive.data();
    });
}

bool WaypointExchange::Busy() const
{
    if (m_inJob)
        return true;
    return std::any_of(m_waiting.begin(), m_waiting.end(), [](const QPointer<QObject> &t) { return !t.isNull(); });
}

void WaypointExchange::Stop()
{
    // A running job ends at its next check; waiting jobs lose their tokens and so their turns.
    if (m_inJob)
        m_stop = true;
    const QList<QPointer<QObject>> waiting = std::exchange(m_waiting, {});
    for (const QPointer<QObject> &token : waiting)
        delete token.data();
}

bool WaypointExchange::PortChosen() const
{
    const boardlink::FrameLink *link = Link();
    // Only that a port is chosen in the link's settings; whether it is connected is checked by
    // checkInterrupt.
    return link && !link->Env().PortChoice().isEmpty();
}

bool WaypointExchange::gsm() const
{
    return Needs().GsmLink();
}

bool WaypointExchange::checkInterrupt()
{
    // The first reason sticks, so PollPause::LineLost runs at most once per job.
    if (m_interrupted)
        return true;
    const boardlink::FrameLink *link = Link();
    if (m_stop || platform::Terminating())
        m_interrupted = ExchangeEnd::Stopped;
    else if (!link || !link->ComPort1.Connected()) {
        m_interrupted = ExchangeEnd::LineLost;
        PollPause::LineLost();
    }
    return m_interrupted.has_value();
}

bool WaypointExchange::TakeInterruptReport()
{
    if (!m_interrupted || m_interruptReported)
        return false;
    m_interruptReported = true;
    return true;
}

bool WaypointExchange::Wait(int ms)
{
    if (checkInterrupt())
        return false;
    // Waits in slices of kSliceMs: Wait(90) delays 25, 25, 25, 15 ms with a check after each;
    // Wait(0) only checks.
    for (int left = ms; left > 0; left -= kSliceMs) {
        platform::Delay(std::min(left, kSliceMs));
        if (checkInterrupt())
            return false;
    }
    return true;
}

bool WaypointExchange::waitFor(const std::function<bool()> &done, int stepMs, int steps)
{
    // Also true when the steps run out without done, so callers check their condition again.
    for (int step = 0; step < steps && !done(); ++step)
        if (!Wait(stepMs))
            return false;
    return true;
}

void WaypointExchange::SendBuffer(char letter)
{
    if (boardlink::FrameLink *link = Link(); link && !checkInterrupt())
        link->SendFrame(letter, boardlink::WayBoard, PointSendBuffer.Bytes());
}

// ---------------------------------------------------------------- steps

ExchangeEnd WaypointExchange::StopStreams()
{
    boardlink::FrameLink *link = Link();
    if (!link)
        return ExchangeEnd::NoPort;
    const QByteArray three(3, '\0'), one(1, '\0');
    const struct {
        char letter;
        const QByteArray &payload;
        int waitMs;
    } steps[] = {{'o', three, 125}, {'o', three, 75}, {'o', three, 50}, {'k', three, 125}, {'k', one, 90}, {'k', one, 0}};
    for (const auto &s : steps) {
        if (checkInterrupt())
            return *m_interrupted;
        link->SendFrame(s.letter, boardlink::AnyBoard, s.payload);
        if (!Wait(s.waitMs))
            return *m_interrupted;
    }
    return ExchangeEnd::Done;
}

ExchangeEnd WaypointExchange::ClearBoardList()
{
    if (!PortChosen())
        return ExchangeEnd::NoPort;
    // Set first, so only an ack of 0 arriving after this clear ends the loop; the buffer's other
    // fields keep their values.
    FAckIndex = kWaiting;
    PointSendBuffer.Status = 0;
    PointSendBuffer.Index = 0;
    if (!Wait(kSettleMs))
        return *m_interrupted;
    for (int sent = 0; FAckIndex != 0;) {
        SendBuffer('w');
        if (!Wait(gsm() ? kGsmClearWaitMs : kClearWaitMs))
            return *m_interrupted;
        // An answer that arrives during the last wait comes too late.
        if (++sent == kClearTries)
            return ExchangeEnd::Timeout;
    }
    return ExchangeEnd::Done;
}

ExchangeEnd WaypointExchange::SendRows(const MissionPoints &rows, int first, int last, const std::function<void(int)> &select)
{
    if (!PortChosen())
        return ExchangeEnd::NoPort;
    const int stepMs = gsm() ? kGsmAckStepMs : kAckStepMs;
    const int steps = gsm() ? kGsmAckSteps : kAckSteps;
    // The board's index counts from 1 whatever the first row: rows 3 to 5 go out as points 1, 2,
    // 3.
    int index = 1;
    int retries = 0;
    for (int row = first; row <= last && row >= 1 && row <= int(rows.size());) {
        if (select)
            select(row);
        WriteRowToRecord(PointSendBuffer, rows[std::size_t(row - 1)], index, first);
        FAckIndex = kWaiting;
        SendBuffer('w');
        // Runs out also without an ack, leaving FAckIndex at kWaiting, which counts as a retry.
        if (!waitFor([this] { return FAckIndex != kWaiting; }, stepMs, steps))
            return *m_interrupted;
        if (FAckIndex == index) {
            ++row;
            ++index;
            retries = 0;
            continue;
        }
        // Any other ack sends the same row again; on the last retry Timeout wins over ListFull.
        if (++retries == kPointTries)
            return ExchangeEnd::Timeout;
        if (FAckIndex == kListFull)
            return ExchangeEnd::ListFull;
    }
    return ExchangeEnd::Done;
}

ExchangeEnd WaypointExchange::ReadBoardList(const ReadBackSink &sink, bool *complete)
{
    if (complete)
        *complete = false;
    boardlink::FrameLink *link = Link();
    if (!PortChosen() || !link)
        return ExchangeEnd::NoPort;
    ReadBack.Start();
    m_reading = &sink;
    struct EndReading {
        const ReadBackSink *&reading;
        ~EndReading() { reading = nullptr; }
    } endReading{m_reading};
    if (!Wait(kSettleMs))
        return *m_interrupted;
    int failures = 0;
    while (!ReadBack.Finished()) {
        const std::uint8_t wanted = ReadBack.Wanted;
        link->SendFrame('x', boardlink::WayBoard, QByteArray(1, char(wanted)) + QByteArray(2, '\0'));
        if (!waitFor([this, wanted] { return ReadBack.ReceivedIndex == wanted; }, kReadStepMs, kReadSteps))
            return *m_interrupted;
        if (ReadBack.ReceivedIndex == wanted) {
            ++ReadBack.Wanted;
            // A point that came resets failures to 0, and the count below makes it 1 again.
            failures = 0;
        }
        // Counted after every request, also after a point that came.
        if (++failures == kReadTries)
            return ExchangeEnd::Timeout;
    }
    if (complete)
        *complete = ReadBack.ReceivedIndex == ReadBack.ReceivedCount;
    return ExchangeEnd::Done;
}

// ---------------------------------------------------------------- answers

void WaypointExchange::OnWaypointAck(boardlink::FramePayload p)
{
    Needs().ProveLink();
    if (p.size >= 1)
        FAckIndex = p[0];
}

void WaypointExchange::OnWaypointReceived(boardlink::FramePayload p)
{
    Needs().ProveLink();
    // A point the board sends while no read-back asks for one changes nothing.
    const ReadBackSink *sink = m_reading;
    if (!sink || m_stop)
        return;
    const std::optional<ReadBackState::Step> step = ReadBack.Take(p.data, p.size);
    if (!step)
        return;
    if (step->restart && sink->Restart)
        sink->Restart();
    if (step->point && sink->Add)
        sink->Add(*step->point);
}

StepEnd StepEndOf(ExchangeEnd end)
{
    // NoPort and Queued fail silently; any end other than Done and LineLost, Stopped and Timeout
    // included, fails with a message.
    switch (end) {
    case ExchangeEnd::Done:
        return StepEnd::Done;
    case ExchangeEnd::NoPort:
    case ExchangeEnd::Queued:
        return StepEnd::Failed;
    case ExchangeEnd::LineLost:
        return StepEnd::LineLost;
    default:
        return StepEnd::FailedWithMessage;
    }
}

} // namespace missions

#include "moc_WaypointExchange.cpp"
