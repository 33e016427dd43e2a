/*
 * Sends the navigation commands to the WayBoard: fly to a point, land where the aircraft is, the
 * simulator switch and saving the list to its memory card. Each command's body fills the one
 * shared point buffer and is queued by run() as a single WayBoard turn, in the hub's queue when
 * that row is built or else in WayBoardQueue; the body blocks with the poll paused, and what the
 * caller hears is posted back to the event loop afterwards. m_pending keeps a second command out
 * while one is pending. SaveToCard waits on m_reply, which SaveReplyArrived fills when the board
 * answers.
 */
#include "NavCommands.h"

#include "link/protocol/FrameLink.h"
#include "platform/Cp1252.h"
#include "platform/Delay.h"

#include <QPointer>
#include <QTimer>

#include <cmath>
#include <memory>

namespace missions {

RequestQueue &WayBoardQueue()
{
    // A request carries the frame letter in byte 0, the address in byte 1 and the payload after;
    // with no link or fewer than two bytes nothing is sent.
    static RequestQueue queue([](const QByteArray &request) {
        boardlink::FrameLink *link = Needs().Link();
        if (link && request.size() >= 2)
            link->SendFrame(request[0], std::uint8_t(request[1]), request.mid(2));
    });
    return queue;
}

PointSendBuffer &SharedPointBuffer()
{
    static PointSendBuffer buffer;
    return buffer;
}

std::int32_t DegreesE7(double degrees)
{
    // Truncated; a value that is a whole number of 1e-7 degree but for binary
    // noise (a position the board sent) keeps that number.
    const double e7 = degrees * 10000000.0;
    // 151.2 gives 1512000000.0000002, within 1e-6 of a whole number, so 1512000000; -33.8678912345
    // gives -338678912.345, cut toward zero to -338678912.
    const double whole = std::round(e7);
    return std::int32_t(std::abs(e7 - whole) < 1e-6 ? whole : std::trunc(e7));
}

// For positions 0..360 each undoes the other: HeadingFromDial(0) is 180 and DialFromHeading(180)
// is 0; HeadingFromDial(181) is 0 and DialFromHeading(0) is 181.
int HeadingFromDial(int position) { return (position + 180) % 361; }
int DialFromHeading(int heading) { return (heading + 181) % 361; }

std::optional<std::uint8_t> RateTenths(double metresPerSecond)
{
    // Rounded to tenths: 2.5 m/s gives 25; a value that rounds above 255 (25.56 m/s) or below 0,
    // or is not finite, gives no value.
    const long tenths = std::lround(metresPerSecond * 10.0);
    if (!std::isfinite(metresPerSecond) || tenths < 0 || tenths > 255)
        return std::nullopt;
    return std::uint8_t(tenths);
}

void FillFlyTo(PointSendBuffer &b, const FlyToTarget &t)
{
    b.SetLongitude(DegreesE7(t.lon));
    b.SetLatitude(DegreesE7(t.lat));
    // Altitude in tenths of a metre, cut toward zero: 12.37 m gives 123.
    b.SetAltitude(std::int32_t(std::trunc(t.altitude * 10.0)));
    b.SetClimbRate(t.climbRate);
    b.SetSpeed(t.speed);
    b.SetIndex(1);
    b.SetStatus(1);
    b.SetType(0);
    b.SetHeading(std::int16_t(t.heading));
    b.SetRadius(20);
    b.SetHoldTime(5);
    b.SetEventFlag(0);
}

void FillAutoLand(PointSendBuffer &b, const GeoFix &fix, std::uint8_t rateTenths)
{
    b.SetLongitude(DegreesE7(fix.lon));
    b.SetLatitude(DegreesE7(fix.lat));
    b.SetAltitude(-1000);
    b.SetClimbRate(rateTenths);
    b.SetSpeed(30);
    b.SetIndex(1);
    b.SetStatus(1);
    b.SetType(0);
    b.SetHeading(0);
    b.SetRadius(20);
    b.SetHoldTime(5);
    b.SetEventFlag(0);
}

void FillSimulatorSwitch(PointSendBuffer &b, double lat, double lon, std::uint8_t value)
{
    // Only position, altitude, status and event flag are set; the other fields keep what the last
    // fill of the shared buffer left.
    b.SetLongitude(DegreesE7(lon));
    b.SetLatitude(DegreesE7(lat));
    b.SetAltitude(0);
    b.SetStatus(3);
    b.SetEventFlag(value);
}

QByteArray WplSaveRequest(int index, bool overwrite, const QString &name)
{
    // Zero-filled, so bytes 1, 3..9 and the tail after the name stay 0; the name is cut to
    // kWplNameChars characters, then its Windows-1252 bytes to kWplNameBytes.
    QByteArray r(kWplSaveRequestSize, '\0');
    r[0] = char(std::uint8_t(index));
    r[2] = overwrite ? 1 : 0;
    const QByteArray text = platform::ToCp1252(name.left(kWplNameChars));
    for (int i = 0; i < text.size() && i < kWplNameBytes; ++i)
        r[10 + i] = text[i];
    return r;
}

QString WplSaveNameProblem(const QString &name)
{
    return platform::Cp1252FileProblem(name.left(kWplNameChars), Tr(QStringLiteral("the name")));
}

std::optional<SaveReplyText> SaveReplyMessage(std::uint8_t index, std::uint8_t result, int askedIndex)
{
    const QString error = Tr(QStringLiteral("ERROR"));
    switch (result) {
    // Result 1 is a save, reported as done only when the board names the index asked for; codes
    // other than 0..4 give no text.
    case 1:
        if (index == askedIndex)
            return SaveReplyText{Tr(QStringLiteral("WPL file saved on SD card.")), Tr(QStringLiteral("Information")), true, true};
        return SaveReplyText{Tr(QStringLiteral("WPL file saved on SD card, but file index MISMATCH ! Plese check file on SD card.")),
                             Tr(QStringLiteral("WARNING")), true, false};
    case 2:
        return SaveReplyText{Tr(QStringLiteral("File already exists on SD card - please select 'Overwrite file' option !")), error};
    case 3:
        return SaveReplyText{Tr(QStringLiteral("No SD card in Way-Board.")), error};
    case 4:
        return SaveReplyText{Tr(QStringLiteral("Waypoint list in WayBoard is empty.")), error};
    case 0:
        return SaveReplyText{Tr(QStringLiteral("File operation on SD card was not successful!")), error};
    default:
        return std::nullopt;
    }
}

std::optional<SaveOutcome> DecodeSaveReply(boardlink::FramePayload payload)
{
    // Byte 0 is the file index and byte 1 the result; a shorter payload is no reply.
    if (payload.size < 2)
        return std::nullopt;
    return SaveOutcome{SaveOutcome::Replied, payload[0], payload[1]};
}

NavCommands::NavCommands(QObject *parent)
    : QObject(parent)
{
}

bool NavCommands::run(std::function<void()> body, std::function<void()> after, bool queueBehindOwn)
{
    // m_pending counts commands queued or running; another is refused unless it asks to wait
    // behind them.
    if (m_pending > 0 && !queueBehindOwn)
        return false;
    ++m_pending;
    QPointer<NavCommands> self(this);
    // A job the queue drops before its turn (stopped, or its owner gone) still
    // frees the window for the next command.
    struct Pending {
        QPointer<NavCommands> self;
        bool handedOver = false;
        ~Pending()
        {
            if (!handedOver && self)
                --self->m_pending;
        }
    };
    // Every copy of the job shares this record, so when the last copy is destroyed without having
    // run, its destructor gives the count back.
    auto pending = std::make_shared<Pending>();
    pending->self = self;
    auto job = [self, pending, body = std::move(body), after = std::move(after)] {
        pending->handedOver = true;
        {
            // The poll pause and platform::StartWait/StopWait cover only the body; both end before
            // the after-step is posted.
            const PollPause pause;
            platform::StartWait();
            body();
            platform::StopWait();
        }
        // When this object was destroyed during the body, nothing is posted and done never runs.
        if (!self)
            return;
        // What the command says comes once its turn is over.
        QMetaObject::invokeMethod(
            self,
            [self, after] {
                if (after)
                    after();
                if (self)
                    --self->m_pending;
            },
            Qt::QueuedConnection);
    };
    // The hub's queue is used once its row is filled and built; otherwise the own queue takes the
    // job with this object as owner and is released after it.
    if (Needs().RunWayBoardJob.Filled() && !Needs().RunWayBoardJob.NotBuiltYet()) {
        Needs().RunWayBoardJob(this, std::move(job));
        return true;
    }
    WayBoardQueue().Take(this, [self, job = std::move(job)] {
        job();
        if (self)
            WayBoardQueue().Release(self);
    });
    return true;
}

bool NavCommands::send(char letter, const QByteArray &payload)
{
    boardlink::FrameLink *link = Needs().Link();
    // No link or no chosen port counts as sent, so a command runs on without a line.
    if (!link)
        return true;
    // No port chosen: nothing goes out and nothing is said, as for every frame.
    if (link->Env().PortChoice().isEmpty())
        return true;
    if (link->PortFault || !link->ComPort1.Connected())
        return false;
    link->SendFrame(letter, boardlink::WayBoard, payload);
    return !link->PortFault && link->ComPort1.Connected();
}

bool NavCommands::sendTwice(int beforeMs)
{
    // The frame goes twice, kRepeatMs apart, with beforeMs before and kAfterMs after; the first
    // lost line ends it with false.
    platform::Delay(beforeMs);
    if (!send('s', SharedPointBuffer().Bytes()))
        return false;
    platform::Delay(kRepeatMs);
    if (!send('s', SharedPointBuffer().Bytes()))
        return false;
    platform::Delay(kAfterMs);
    return true;
}

StepEnd NavCommands::step(const platform::Row<ExchangeStep> &row)
{
    // The step may call back later, so the body blocks here until it does; only the first end
    // counts, and a wait that ends without one gives Failed.
    auto end = std::make_shared<std::optional<StepEnd>>();
    row(this, [end](StepEnd e) {
        if (!end->has_value())
            *end = e;
    });
    platform::WaitUntil([end] { return end->has_value(); });
    return end->value_or(StepEnd::Failed);
}

bool NavCommands::FlyTo(const FlyToTarget &target, bool clearFirst, std::function<void(bool)> done)
{
    auto lost = std::make_shared<bool>(false);
    return run(
        [this, target, clearFirst, lost] {
            // A failed clear has shown its own message and the point goes all
            // the same; a line lost in it has said so and ends the command.
            if (clearFirst && step(Needs().ClearWayBoardList) == StepEnd::LineLost)
                return;
            if (platform::Terminating())
                return;
            FillFlyTo(SharedPointBuffer(), target);
            *lost = !sendTwice(kClearSettleMs);
            if (*lost || platform::Terminating())
                return;
            // The read-back's own end is not looked at; done hears only whether sending the point
            // lost the line.
            step(Needs().ReadBackWayBoardList);
        },
        [lost, done = std::move(done)] {
            if (done)
                done(*lost);
        });
}

bool NavCommands::AutoLand(const GeoFix &fix, std::uint8_t rateTenths, std::function<void(bool)> done)
{
    auto lost = std::make_shared<bool>(false);
    return run(
        [fix, rateTenths, lost, this] {
            FillAutoLand(SharedPointBuffer(), fix, rateTenths);
            *lost = !sendTwice(kBeforeMs);
        },
        [lost, done = std::move(done)] {
            if (done)
                done(*lost);
        });
}

bool NavCommands::SimulatorSwitch(double lat, double lon, std::uint8_t value, std::function<void(bool)> done)
{
    auto lost = std::make_shared<bool>(false);
    return run(
        [lat, lon, value, lost, this] {
            FillSimulatorSwitch(SharedPointBuffer(), lat, lon, value);
            *lost = !sendTwice(kBeforeMs);
        },
        [lost, done = std::move(done)] {
            if (done)
                done(*lost);
        },
        true);
}

bool NavCommands::SaveToCard(const QByteArray &request, std::function<void(SaveOutcome)> done)
{
    auto outcome = std::make_shared<SaveOutcome>();
    return run(
        [this, request, outcome] {
            // A list that did not go out whole is not saved as if it had.
            const StepEnd sent = step(Needs().SendAllPointsToWayBoard);
            // Failed becomes SendFailed; FailedWithMessage and LineLost become
            // SendFailedWithMessage.
            if (sent != StepEnd::Done) {
                outcome->kind = sent == StepEnd::Failed ? SaveOutcome::SendFailed : SaveOutcome::SendFailedWithMessage;
                return;
            }
            platform::Delay(kAfterSendMs);
            platform::Delay(kBeforeMs);
            // The reply is cleared before the flag goes up, so only an answer to this request is
            // taken.
            m_reply.reset();
            m_waitingForReply = true;
            if (!send('i', request)) {
                m_waitingForReply = false;
                outcome->kind = SaveOutcome::LineLost;
                return;
            }
            platform::Delay(kAfterMs);
            boardlink::FrameLink *link = Needs().Link();
            QTimer limit;
            limit.setSingleShot(true);
            // The wait ends on a reply, on the scaled limit running out, or on a lost line.
            limit.start(platform::ScaledMs(kSaveReplyMs));
            platform::WaitUntil([&] {
                return m_reply.has_value() || !limit.isActive() || (link && (link->PortFault || !link->ComPort1.Connected()));
            });
            m_waitingForReply = false;
            // A reply wins over a lost line, which wins over no reply.
            if (m_reply)
                *outcome = *m_reply;
            else if (link && (link->PortFault || !link->ComPort1.Connected()))
                outcome->kind = SaveOutcome::LineLost;
            else
                outcome->kind = SaveOutcome::NoReply;
        },
        [outcome, done = std::move(done)] {
            if (done)
                done(*outcome);
        });
}

bool NavCommands::SaveReplyArrived(boardlink::FramePayload payload)
{
    const std::optional<SaveOutcome> reply = DecodeSaveReply(payload);
    // Only the first good reply while a save waits is taken; false tells the caller the frame was
    // not used here.
    if (!reply || !m_waitingForReply || m_reply)
        return false;
    m_reply = reply;
    return true;
}

} // namespace missions

#include "moc_NavCommands.cpp"
