#pragma once

// The exchange of the mission's points with the WayBoard: sending a range of
// the list point by point, each acknowledged ('w' -> 'W'), clearing the
// board's list ('w' with status 0 -> 'W' 0), and reading it back ('x' -> 'X').
//
// Every exchange is one job in the point list's turn queue: a job starts once
// the one before it has ended, so the frames of two exchanges never mix. The
// hub's poll timer is off while a job runs and on again however it ends. A job
// ends early when the user stops it, the line is lost or the program ends. A
// lost line gives the poll back at once: the link's reconnect restarts it while
// the job still says why it ended, and the job keeps its turn until then.
#include "MissionsNeeds.h"
#include "RequestQueue.h"
#include "WaypointExchangeCodec.h"

#include "link/protocol/FrameSubscriptions.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <optional>

namespace missions {

// How an exchange (or one step of it) ended.
enum class ExchangeEnd {
    Done,
    Queued,     // started as a job of its own, which runs when its turn comes
    NoPort,     // no port chosen: nothing was sent
    Refused,    // a cell of the range failed its check: nothing was sent
    Timeout,
    ListFull,   // the board answered 254
    LineLost,
    Stopped,    // by the user, or the program ends
};

// The read-back's bookkeeping of the answers 'X'. Only the answer to the point
// asked for counts (or a count of 0: the board's list is empty); a repeated
// answer adds nothing.
class ReadBackState {
public:
    std::uint8_t ReceivedCount = 255;   // byte 0 of the last answer taken
    std::uint8_t ReceivedIndex = 240;   // byte 1
    std::uint8_t Wanted = 1;            // the point asked for
    // The index of the last point a read-back added (255: none).
    std::uint8_t LastReadBackIndex = 255;

    // The sentinel pair: the loop runs until the first answer sets the count.
    void Start();
    bool Finished() const { return !(ReceivedIndex < ReceivedCount); }

    struct Step {
        bool restart = false;                  // the first point: the list is rebuilt from it
        std::optional<WaypointRecord> point;   // a point to add
    };
    // One answer's payload; nothing when it answers no request of this read-back.
    std::optional<Step> Take(const std::uint8_t *data, int size);
};

// What a read-back does with the list.
struct ReadBackSink {
    std::function<void()> Restart;                     // the board's first point arrived
    std::function<void(const WaypointRecord &)> Add;   // a point, in the board's order
};

class WaypointExchange : public QObject {
    Q_OBJECT
public:
    // Waits and tries, in milliseconds and counts.
    static constexpr int kAckStepMs = 50, kAckSteps = 20;
    static constexpr int kGsmAckStepMs = 200, kGsmAckSteps = 50;
    static constexpr int kPointTries = 10;
    static constexpr int kClearWaitMs = 200, kGsmClearWaitMs = 2000, kClearTries = 10;
    static constexpr int kSettleMs = 200;
    static constexpr int kReadStepMs = 50, kReadSteps = 50, kReadTries = 5;
    static constexpr int kStreamStopToSendMs = 90;
    static constexpr std::uint8_t kListFull = 254;
    static constexpr std::uint8_t kWaiting = 255;

    explicit WaypointExchange(QObject *parent = nullptr);
    ~WaypointExchange() override;

    // Subscribes the answers on `link`: 'W' from the WayBoard, 'X' from any board.
    void Attach(boardlink::FrameLink *link);
    boardlink::FrameLink *Link() const { return m_subscriptions.Link(); }

    // The one record every 'w' and 's' is sent from. Never cleared: each
    // command writes the fields it names and leaves the others.
    WaypointRecord PointSendBuffer;
    // The first byte of the last 'W' (255 while a request waits for it).
    std::uint8_t FAckIndex = 0;
    ReadBackState ReadBack;

    // Runs `job` in its turn (after every job asked for before it). A job
    // that has not begun goes when its `owner` goes or Stop() drops it.
    void RunJob(QObject *owner, std::function<void()> job);
    // True while code of a running job may call the steps below.
    bool InJob() const { return m_inJob; }
    // A job runs or waits for its turn.
    bool Busy() const;
    // Ends the running job at its next wait and drops the waiting ones.
    void Stop();

    // Steps of a job.
    bool PortChosen() const;
    // Waits `ms` with events going; false (at once) when the job was stopped,
    // the line is lost or the program ends.
    bool Wait(int ms);
    // Why the running job ends early, once it does.
    std::optional<ExchangeEnd> Interrupted() const { return m_interrupted; }
    // True once for a job that ended early: the one who says so to the user.
    bool TakeInterruptReport();
    // The send buffer to the WayBoard as `letter` ('w', 's').
    void SendBuffer(char letter);
    // Stops the OSD and motor-status streams ('o' and 'k', three times each).
    ExchangeEnd StopStreams();
    // Clears the board's list.
    ExchangeEnd ClearBoardList();
    // Sends the checked rows first..last of `rows` (list rows from 1) as points
    // 1, 2, ...; `select` shows the row going out.
    ExchangeEnd SendRows(const MissionPoints &rows, int first, int last, const std::function<void(int row)> &select);
    // Reads the board's list point by point into `sink`. `complete`: the last
    // answer's index reached its count.
    ExchangeEnd ReadBoardList(const ReadBackSink &sink, bool *complete = nullptr);

    // The answers, as the frame receiver hands them over.
    void OnWaypointAck(boardlink::FramePayload p);
    void OnWaypointReceived(boardlink::FramePayload p);

private:
    bool checkInterrupt();
    bool waitFor(const std::function<bool()> &done, int stepMs, int steps);
    bool gsm() const;

    RequestQueue m_turns;
    boardlink::FrameSubscriptions m_subscriptions;
    QList<QPointer<QObject>> m_waiting;   // tokens of the jobs not yet begun
    bool m_inJob = false;
    bool m_stop = false;
    std::optional<ExchangeEnd> m_interrupted;
    bool m_interruptReported = false;
    const ReadBackSink *m_reading = nullptr;   // a read-back runs
};

// How an exchange step ended, as the navigation commands take it: a step that
// ended otherwise than Done has said why, unless nothing was sent at all; a
// lost line ends the command that ran the step.
StepEnd StepEndOf(ExchangeEnd end);

} // namespace missions
