/*
 * Builds the payloads of file requests to the WayBoard, decodes their answers into the shared
 * reply area, and runs the requests one at a time through the card's queue. The queue hands each
 * request to sendRequest, which resets the reply fields the answer will fill and then puts the
 * request on the link. HandleFileReply later fills those fields, sets AnswerArrived and passes the
 * answer's sub-command back to the queue so the matching wait ends. The speed switch holds the
 * queue for its whole sequence of port changes and pings, and releases it whether or not the board
 * answers.
 */
#include "MemoryCard.h"

#include "MissionsNeeds.h"

#include "platform/Delay.h"
#include "platform/Dialogs.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstring>

namespace missions {

namespace {

// Writes little-endian: 0x1234 appends 0x34 and then 0x12.
void putU16(QByteArray &b, std::uint16_t v)
{
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}

void putU32(QByteArray &b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

// Bytes past the payload's end read as zero, so a short frame gives partial values instead of
// reading beyond it.
std::uint32_t readLE(boardlink::FramePayload p, int at, int bytes)
{
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        if (at + i < p.size)
            v |= std::uint32_t(p[at + i]) << (8 * i);
    return v;
}

// A zero-ended text of the payload from `at`, or up to its end.
QByteArray textAt(boardlink::FramePayload p, int at)
{
    QByteArray t;
    for (int i = at; i < p.size && p[i] != 0; ++i)
        t.append(char(p[i]));
    return t;
}

} // namespace

QByteArray SimpleRequest(FileFrameSub sub) { return QByteArray(1, char(sub)); }

// An empty result marks a name that is too long or would be cut short by its own zero byte. Ask
// and Single then fail it at once.
QByteArray NameRequest(FileFrameSub sub, const QByteArray &name)
{
    if (name.size() > kMaxNameBytes || name.contains('\0'))
        return QByteArray();
    QByteArray b(1, char(sub));
    b.append(name);
    b.append('\0');
    return b;
}

QByteArray OpenReadRequest(std::uint8_t level, const QByteArray &path)
{
    if (path.size() > kMaxPathBytes || path.contains('\0'))
        return QByteArray();
    QByteArray b;
    b.append(char(OpenRead));
    b.append(char(level));
    b.append(path);
    b.append('\0');
    return b;
}

QByteArray ReadBlockRequest(std::uint8_t block, std::uint32_t offset)
{
    QByteArray b;
    b.append(char(ReadBlock));
    b.append(char(block));
    putU32(b, offset);
    return b;
}

// The layout is sub, a zero byte, four size bytes, the path and its zero byte. That is 7 bytes
// besides the path, so the path may take up to 93 bytes.
QByteArray OpenWriteRequest(std::uint32_t size, const QByteArray &path)
{
    // The board's buffer holds 100 bytes: head, size, path and its zero.
    if (path.size() > 100 - 7 || path.contains('\0'))
        return QByteArray();
    QByteArray b;
    b.append(char(OpenWrite));
    b.append('\0');
    putU32(b, size);
    b.append(path);
    b.append('\0');
    return b;
}

// The layout is sub, a zero byte, the length as two little-endian bytes, and then the data itself.
QByteArray WriteBlockRequest(const std::uint8_t *data, std::uint16_t length)
{
    QByteArray b;
    b.append(char(WriteBlock));
    b.append('\0');
    putU16(b, length);
    b.append(reinterpret_cast<const char *>(data), length);
    return b;
}

// The speed is sent in hundreds of baud, so 1,000,000 baud goes out as 10000.
QByteArray SpeedRequest(std::uint16_t hundredsOfBaud)
{
    QByteArray b(1, char(ChangeSpeed));
    putU16(b, hundredsOfBaud);
    return b;
}

std::uint16_t ExpandDictionaryText(std::uint8_t *data, std::uint16_t length, const FtpDictionaryT &dictionary,
                                   const std::function<void()> &onBadIndex)
{
    // Expansion grows the text, so it is built in a separate buffer and copied back over data at
    // the end. data must therefore have room for kMaxBlockData bytes.
    std::uint8_t out[kMaxBlockData];
    int n = 0;
    for (int i = 0; i < length; ++i) {
        if (data[i] != kEsc) {
            if (n + 1 > kMaxBlockData)
                break;
            out[n++] = data[i];
            continue;
        }
        // An ESC with no index byte left in the block ends it.
        if (i + 1 >= length)
            break;
        // Index bytes are one-based, so byte 1 names word 0. A zero byte wraps to 255, which lies
        // beyond any count of at most 200 words and is treated as a bad index. Example: 'A', 27,
        // 3, 'B' expands to A, word 2, B.
        const std::uint8_t index = std::uint8_t(data[++i] - 1);
        if (index >= dictionary.WordCount) {
            if (onBadIndex)
                onBadIndex();
            break;
        }
        const char *word = dictionary.Words[index];
        // A word may fill all 16 bytes with no ending zero, which is why strnlen is used.
        const int size = int(strnlen(word, kDictionaryWordSize));
        // Anything that would overflow stops the expansion here, and the text built so far is
        // kept.
        if (n + size > kMaxBlockData)
            break;
        std::memcpy(out + n, word, size_t(size));
        n += size;
    }
    std::memcpy(data, out, size_t(n));
    return std::uint16_t(n);
}

MemoryCard::MemoryCard(QObject *parent)
    : QObject(parent)
    , Queue([this](const QByteArray &payload) { sendRequest(payload); })
{
    TickTimer.setInterval(kTickMs);
    connect(&TickTimer, &QTimer::timeout, this, [this] { Tick(); });
    TickTimer.start();
}

void MemoryCard::AddInfoLine(const QString &text, InfoLevel level)
{
    // Always shows at every debug level. Level1or2 shows at levels 1 and 2 but not at 0.
    const bool shown = level == InfoLevel::Always || (level == InfoLevel::Level1 && DebugLevel == 1)
                       || (level == InfoLevel::Level2 && DebugLevel == 2)
                       || (level == InfoLevel::Level1or2 && DebugLevel != 0);
    if (shown)
        emit InfoLine(text);
}

void MemoryCard::HandleFileReply(boardlink::FramePayload p)
{
    if (p.size < 1)
        return;
    FtpReplyAreaT &r = FtpReplyArea;
    const std::uint8_t sub = p[0];
    switch (sub) {
    case FirstEntry:
    case NextEntry: {
        FtpDirEntry e;
        // An entry holds a 13-byte name from byte 1, the attributes at byte 14 and the size at
        // bytes 15..18. The last name byte is forced to zero so the name always ends.
        for (int i = 0; i < 13; ++i)
            e.Name[i] = char(readLE(p, 1 + i, 1));
        e.Name[12] = 0;
        e.Attributes = std::uint8_t(readLE(p, 14, 1));
        e.Size = readLE(p, 15, 4);
        r.Entry = e;
        FtpFileMode = true;
        break;
    }
    case CurrentFolder:
        FtpPwdDir = QString::fromLatin1(textAt(p, 1));
        break;
    case ChangeFolder:
    case DeleteFile:
    case RemoveFolder:
    case MakeFolder:
    case ParentFolder:
        r.Status = std::uint8_t(readLE(p, 1, 1));
        break;
    case OpenRead:
        r.Amount = std::uint16_t(readLE(p, 1, 1));
        r.FileSize = readLE(p, 2, 4);
        if (r.Amount == 0)
            AddInfoLine(QStringLiteral("File not found!"), InfoLevel::Level2);
        break;
    case ReadBlock: {
        // The data length cannot pass what the frame carried nor the block.
        const int carried = std::max(0, p.size - 4);
        const int length = std::min({int(readLE(p, 2, 2)), carried, kMaxBlockData});
        r.BlockEcho = std::uint8_t(readLE(p, 1, 1));
        r.Amount = std::uint16_t(length);
        std::memset(r.Block, 0, 4);
        // Block keeps the frame's first four bytes (sub, echo and the two length bytes) followed
        // by the data, which is why BlockData() starts at offset 4. Example: a 100-byte frame that
        // claims 4048 bytes keeps only 96.
        std::memcpy(r.Block, p.data, size_t(std::min(p.size, 4)));
        std::memcpy(r.Block + 4, p.data + 4, size_t(length));
        break;
    }
    case OpenWrite:
        r.Amount = std::uint16_t(readLE(p, 1, 2));
        r.BlockEcho = 0;
        if (r.Amount == 0)
            AddInfoLine(QStringLiteral("Can not create file."), InfoLevel::Level2);
        break;
    case WriteBlock:
        r.BlockEcho = std::uint8_t(readLE(p, 1, 1));
        break;
    case SendDictionary: {
        // Words start at byte 2, 16 bytes each. The count is capped both by the number of whole
        // words the frame carried and by 200.
        const int carried = std::max(0, p.size - 2) / kDictionaryWordSize;
        const int count = std::min({int(readLE(p, 1, 1)), carried, kDictionaryWords});
        FtpDictionary = FtpDictionaryT{};
        FtpDictionary.WordCount = std::uint8_t(count);
        for (int w = 0; w < count; ++w) {
            std::memcpy(FtpDictionary.Words[w], p.data + 2 + w * kDictionaryWordSize, kDictionaryWordSize);
            AddInfoLine(QString::fromLatin1(FtpDictionary.Words[w], int(strnlen(FtpDictionary.Words[w], kDictionaryWordSize))),
                        InfoLevel::Level2);
        }
        break;
    }
    case Ping:
        break;
    case ErrorAnswer:
        FtpErrorCode = std::uint8_t(readLE(p, 1, 1));
        AddInfoLine(QStringLiteral("Connection not possible"), InfoLevel::Level1);
        break;
    default:
        return;   // 0, 7, 15 and unknown answers end no wait
    }
    // Only answers that reach this point count as arrived. A ping fills no fields but still ends
    // its wait.
    r.AnswerArrived = true;
    LastAnswer = sub;
    // The request waiting for this answer (an error answer ends any) is done.
    Queue.Answer(sub, sub == ErrorAnswer);
}

void MemoryCard::sendRequest(const QByteArray &payload)
{
    // What the answer will fill is cleared right before the request goes out.
    FtpReplyAreaT &r = FtpReplyArea;
    // The fields are reset even when no link is set, so a requester never reads a stale answer.
    r.AnswerArrived = false;
    const std::uint8_t sub = std::uint8_t(payload.isEmpty() ? 0 : payload[0]);
    // Each request sets a marker that the answer overwrites: an empty name before the first entry,
    // a 1 in the name before a next entry, a zero amount before an open, echo 0xFF before a write,
    // and a zero status before the folder requests.
    if (sub == FirstEntry) {
        FtpErrorCode = 0;
        r.Entry.Name[0] = 0;   // no first entry yet
    } else if (sub == NextEntry) {
        r.Entry.Name[0] = 1;   // no new entry yet
    } else if (sub == OpenRead || sub == OpenWrite) {
        r.Amount = 0;
    } else if (sub == WriteBlock) {
        r.BlockEcho = 0xFF;
    } else if (sub == ChangeFolder || (sub >= DeleteFile && sub <= ParentFolder)) {
        r.Status = 0;   // the requests answered with a status
    }
    if (Link)
        Link->SendFrame('f', boardlink::WayBoard, payload);
}

namespace {

RequestQueue::Request fileRequest(const QByteArray &payload, CardDone done)
{
    RequestQueue::Request r;
    r.payload = payload;
    const std::uint8_t sub = std::uint8_t(payload.isEmpty() ? 0 : payload[0]);
    // Close and speed change bring no answer that ends a wait.
    r.answer = sub == CloseFile || sub == ChangeSpeed ? RequestQueue::kNoAnswer : int(sub);
    // The wait lasts six ticks of the one-second timer.
    r.ticks = MemoryCard::kAnswerTicks;
    r.done = std::move(done);
    return r;
}

} // namespace

void MemoryCard::Ask(QObject *owner, const QByteArray &payload, CardDone done)
{
    // done is copied into the request and not moved, because the failure path below still calls
    // it.
    if (payload.isEmpty() || !Queue.Ask(owner, fileRequest(payload, done))) {
        if (done)
            done(false);
    }
}

void MemoryCard::Single(QObject *owner, const QByteArray &payload, CardDone done)
{
    if (payload.isEmpty()) {
        if (done)
            done(false);
        return;
    }
    // done can be moved here, since an empty payload has already returned.
    Queue.Single(owner, fileRequest(payload, std::move(done)));
}

void MemoryCard::reopenPort(int bps, platform::BaudRate selection)
{
    // Pending messages are processed before the port closes. Without a link nothing else happens.
    platform::ProcessMessages();
    if (!Link)
        return;
    Link->ComPort1.Close();
    Link->ComPort1.SetCustomBaudRate(bps);
    Link->ComPort1.SetBaudRate(selection);
    Link->ComPort1.Open();
}

void MemoryCard::SwitchToHighSpeed(std::function<void(bool)> done)
{
    // The port changes under every request: the switch holds the card meanwhile.
    Queue.Take(this, [this, done = std::move(done)] {
        // No callback is given: the speed request ends once it is sent, so the switch continues on
        // timers instead.
        Ask(this, SpeedRequest(std::uint16_t(kHighSpeed / 100)));
        AddInfoLine(QStringLiteral("Try to change to high speed baudrate..."));
        // The pause is scaled by the platform's delay factor; at a scale of 1 it is 150 ms.
        const int pause = int(kSpeedPauseMs * platform::DelayScale());
        // The speed request goes out at the old speed before the port changes.
        QTimer::singleShot(0, this, [this, done, pause] {
            reopenPort(kHighSpeed, platform::BaudRate::brCustom);
            QTimer::singleShot(pause, this, [this, done, pause] {
                // The ping waits for the short pause instead of the six-tick count and may be sent
                // kSpeedPingTries times. Its result decides which speed stays.
                RequestQueue::Request ping = fileRequest(SimpleRequest(Ping), {});
                ping.ticks = 0;
                ping.waitMs = pause;
                ping.tries = kSpeedPingTries;
                ping.done = [this, done](bool answered) {
                    emit ShowFolderLabel(Tr(QStringLiteral("Connecting to Way-Board.....")));
                    // Both outcomes release the queue, because no other owner gets a turn until
                    // the switch does.
                    if (answered) {
                        FtpFileMode = true;
                        AddInfoLine(QStringLiteral("High speed connection!"));
                        emit ShowSpeedPanel(QStringLiteral("HS"));
                        Queue.Release(this);
                        // Not from inside the answer: what follows may wait for the card itself.
                        if (done)
                            QTimer::singleShot(0, this, [done] { done(true); });
                        return;
                    }
                    // With no answer the port goes back to 57,600 baud, and the queue is released
                    // only after a further pause.
                    reopenPort(kDefaultSpeed, platform::BaudRate::br57600);
                    QTimer::singleShot(int(kDefaultSpeedPauseMs * platform::DelayScale()), this, [this, done] {
                        AddInfoLine(QStringLiteral("Only default speed connection!"));
                        Queue.Release(this);
                        if (done)
                            done(false);
                    });
                };
                Queue.Ask(this, std::move(ping));
            });
        });
    });
}

} // namespace missions

#include "moc_MemoryCard.cpp"
