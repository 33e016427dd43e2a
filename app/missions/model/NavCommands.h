#pragma once

// The navigation commands to the WayBoard: fly to a point, land, switch the
// board's flight simulator, save the board's list on its memory card. Each
// command is one turn in the WayBoard's queue, so it never interleaves with a
// point exchange or another command. The hub's poll timer is paused while a
// command runs (a PollPause) and runs again once the command has ended,
// whichever way it ends. An exchange step of a command (the clear, the
// read-back, the list sent before a save) that finds the line lost gives the
// poll back at once (PollPause::LineLost), before the command has ended, so
// the link's reconnect goes on while the command winds down and says why.
#include "MissionsNeeds.h"
#include "PollPause.h"
#include "RequestQueue.h"

#include "link/protocol/FrameLink.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace missions {

// The one queue of the WayBoard's point list and commands. A request's
// payload is the letter, the board address and the frame's payload.
RequestQueue &WayBoardQueue();

// The shared point record every 's' goes out from. A command writes only the
// fields it names; the others keep what the previous command left.
constexpr int kPointRecordSize = 30;
struct PointSendBuffer {
    std::array<std::uint8_t, kPointRecordSize> bytes{};

    void SetLongitude(std::int32_t v) { put(0, std::uint32_t(v), 4); }
    void SetLatitude(std::int32_t v) { put(4, std::uint32_t(v), 4); }
    void SetAltitude(std::int32_t v) { put(8, std::uint32_t(v), 4); }
    void SetStatus(std::uint8_t v) { put(12, v, 1); }
    void SetHeading(std::int16_t v) { put(13, std::uint16_t(v), 2); }
    void SetRadius(std::uint8_t v) { put(15, v, 1); }
    void SetHoldTime(std::uint8_t v) { put(16, v, 1); }
    void SetEventFlag(std::uint8_t v) { put(17, v, 1); }
    void SetIndex(std::uint8_t v) { put(18, v, 1); }
    void SetType(std::uint8_t v) { put(19, v, 1); }
    void SetClimbRate(std::uint8_t v) { put(21, v, 1); }
    void SetSpeed(std::uint8_t v) { put(22, v, 1); }
    QByteArray Bytes() const { return QByteArray(reinterpret_cast<const char *>(bytes.data()), kPointRecordSize); }

private:
    void put(int at, std::uint32_t v, int width)
    {
        for (int i = 0; i < width; ++i)
            bytes[std::size_t(at + i)] = std::uint8_t(v >> (8 * i));
    }
};
PointSendBuffer &SharedPointBuffer();

// Degrees -> 1e-7 degree, truncated toward zero.
std::int32_t DegreesE7(double degrees);

// The fly-to dial and its heading edit undo each other.
int HeadingFromDial(int position);
int DialFromHeading(int heading);

// Climb rate and speed travel as one byte of 0.1 m/s.
constexpr double kMaxTenthsRate = 25.5;
// Metres per second -> tenths, rounded; empty beyond one byte.
std::optional<std::uint8_t> RateTenths(double metresPerSecond);

struct FlyToTarget {
    double lat = 0, lon = 0;
    double altitude = 0;          // m
    std::uint8_t climbRate = 0;   // 0.1 m/s
    std::uint8_t speed = 0;       // 0.1 m/s
    int heading = 0;              // 0: off
};
// Writes the fly-to fields into the buffer.
void FillFlyTo(PointSendBuffer &buffer, const FlyToTarget &target);
// The landing at `fix` with a descent rate of `rateTenths` 0.1 m/s.
void FillAutoLand(PointSendBuffer &buffer, const GeoFix &fix, std::uint8_t rateTenths);
// The simulator switch at the target point: 3 on, 0 off.
constexpr std::uint8_t kSimulatorOn = 3, kSimulatorOff = 0;
void FillSimulatorSwitch(PointSendBuffer &buffer, double lat, double lon, std::uint8_t value);

// The 22-byte request 'i': save the board's list as file `index` (1..99).
constexpr int kWplSaveRequestSize = 22;
constexpr int kWplNameBytes = 11;
constexpr int kWplNameChars = 9;
QByteArray WplSaveRequest(int index, bool overwrite, const QString &name);
// Why the board cannot name the card's file `name`: the request carries it
// as Windows-1252, where a character without a code would become '?'. Empty
// when every character it sends has a code.
QString WplSaveNameProblem(const QString &name);

// What an answer 'I' says, for the file index the user asked for.
struct SaveReplyText {
    QString text;
    QString caption;
    bool information = false;   // else an error box
    bool closes = false;        // the window closes
};
std::optional<SaveReplyText> SaveReplyMessage(std::uint8_t index, std::uint8_t result, int askedIndex);
inline const char *const kCommandFailedText = "Communication timout. Command not successful!";

// How a save to the card ended.
struct SaveOutcome {
    enum Kind { Replied, SendFailed, SendFailedWithMessage, NoReply, LineLost } kind = NoReply;
    std::uint8_t index = 0, result = 0;
};
// The answer 'I': the index the board saved under and the result (empty when short).
std::optional<SaveOutcome> DecodeSaveReply(boardlink::FramePayload payload);

// The commands of one window: a turn of its own in the WayBoard's queue for
// each. Waits and tries are named so tests can see them.
class NavCommands : public QObject {
    Q_OBJECT
public:
    explicit NavCommands(QObject *parent = nullptr);

    static constexpr int kClearSettleMs = 200;   // after the clear, before the first 's'
    static constexpr int kBeforeMs = 100;
    static constexpr int kRepeatMs = 500;        // between the two 's'
    static constexpr int kAfterMs = 100;
    static constexpr int kAfterSendMs = 500;     // after the list went out, before 'i'
    static constexpr int kSaveReplyMs = 5000;    // for the answer 'I'

    // A command of this window is queued or running.
    bool Busy() const { return m_pending > 0; }

    // Each returns false when a command of this window is already under way
    // (nothing is queued then); a simulator switch always queues, so the off
    // switch follows an on switch still running. `done` runs once the turn
    // has ended.
    bool FlyTo(const FlyToTarget &target, bool clearFirst, std::function<void(bool lineLost)> done = {});
    bool AutoLand(const GeoFix &fix, std::uint8_t rateTenths, std::function<void(bool lineLost)> done = {});
    bool SimulatorSwitch(double lat, double lon, std::uint8_t value, std::function<void(bool lineLost)> done = {});
    bool SaveToCard(const QByteArray &request, std::function<void(SaveOutcome)> done);

    // An answer 'I' from the WayBoard; true when a save was waiting for it
    // (an answer nobody waits for is dropped).
    bool SaveReplyArrived(boardlink::FramePayload payload);

private:
    // Runs `body` as this window's turn; `after` once the turn has ended.
    bool run(std::function<void()> body, std::function<void()> after, bool queueBehindOwn = false);
    // Sends one frame to the WayBoard; false when the line is lost.
    bool send(char letter, const QByteArray &payload);
    // The two 's' of every command, with their waits.
    bool sendTwice(int beforeMs);
    StepEnd step(const platform::Row<ExchangeStep> &row);

    int m_pending = 0;
    bool m_waitingForReply = false;
    std::optional<SaveOutcome> m_reply;
};

} // namespace missions
