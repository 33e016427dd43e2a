#pragma once

// The WayBoard's memory card as the PC reaches it: every file operation is
// one request 'f' to the WayBoard, answered by a frame 'F'. One answer area
// serves every requester, so requests go out one at a time through the
// card's queue.
#include "RequestQueue.h"

#include "link/protocol/FrameLink.h"
#include "platform/ComPort.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>

namespace missions {

enum FileFrameSub : std::uint8_t {
    FirstEntry = 1, NextEntry = 2, CurrentFolder = 3, ChangeFolder = 4, OpenRead = 5, ReadBlock = 6,
    CloseFile = 7, OpenWrite = 8, WriteBlock = 9, DeleteFile = 10, RemoveFolder = 11, MakeFolder = 12,
    ParentFolder = 13, SendDictionary = 14, ChangeSpeed = 15, Ping = 16, ErrorAnswer = 0xFF
};

constexpr std::uint8_t kFolderAttribute = 0x10;
constexpr int kMaxBlockData = 4048;
constexpr int kDictionaryWords = 200;
constexpr int kDictionaryWordSize = 16;
constexpr std::uint8_t kEsc = 27;
// Request buffers of the board: a name of requests 4 and 10..12, a path of request 5.
constexpr int kMaxNameBytes = 49;
constexpr int kMaxPathBytes = 197;
// Error codes of answer 0xFF.
constexpr std::uint8_t kNoCard = 1;
constexpr std::uint8_t kMotorsRunning = 2;

struct FtpDirEntry {
    char Name[13] = {};
    std::uint8_t Attributes = 0;
    std::uint32_t Size = 0;
};

struct FtpReplyAreaT {
    FtpDirEntry Entry;
    bool AnswerArrived = false;
    std::uint16_t Amount = 0;
    std::uint8_t Status = 0;
    std::uint8_t BlockEcho = 0;
    std::uint32_t FileSize = 0;
    std::uint32_t Offset = 0;
    std::uint8_t Block[4 + kMaxBlockData] = {};
};

struct FtpDictionaryT {
    std::uint8_t WordCount = 0;
    char Words[kDictionaryWords][kDictionaryWordSize] = {};
};

// Request payloads. Names and paths are 8-bit text ended by a zero byte;
// empty when the name does not fit the board's request buffer.
QByteArray SimpleRequest(FileFrameSub sub);
QByteArray NameRequest(FileFrameSub sub, const QByteArray &name);
QByteArray OpenReadRequest(std::uint8_t level, const QByteArray &path);
QByteArray ReadBlockRequest(std::uint8_t block, std::uint32_t offset);
QByteArray OpenWriteRequest(std::uint32_t size, const QByteArray &path);
QByteArray WriteBlockRequest(const std::uint8_t *data, std::uint16_t length);
QByteArray SpeedRequest(std::uint16_t hundredsOfBaud);

// Expands one compressed block in place (capacity kMaxBlockData) and returns
// the new length. `onBadIndex` runs when an index lies outside the dictionary.
std::uint16_t ExpandDictionaryText(std::uint8_t *data, std::uint16_t length, const FtpDictionaryT &dictionary,
                                   const std::function<void()> &onBadIndex = {});

// When an information line appears: always, or only at certain debug levels.
enum class InfoLevel { Always, Level1, Level2, Level1or2 };

// The end of one file request: whether its answer (or the board's error
// answer) came. The answer's fields stand in `FtpReplyArea` while it runs.
using CardDone = std::function<void(bool answered)>;

class MemoryCard : public QObject {
    Q_OBJECT
public:
    explicit MemoryCard(QObject *parent = nullptr);

    // The link requests go out on (none: nothing is sent).
    boardlink::FrameLink *Link = nullptr;

    FtpReplyAreaT FtpReplyArea;
    std::uint8_t LastAnswer = 0;   // sub-command of the last answer that ended a wait
    QString FtpPwdDir;
    std::uint8_t FtpErrorCode = 0;
    bool FtpFileMode = false;
    FtpDictionaryT FtpDictionary;

    // The one-second tick of the answer waits; runs from creation on.
    QTimer TickTimer;
    static constexpr int kTickMs = 1000;
    static constexpr int kAnswerTicks = 6;
    static constexpr int kSpeedPauseMs = 150;
    static constexpr int kSpeedPingTries = 2;
    static constexpr int kDefaultSpeedPauseMs = 200;
    static constexpr int kHighSpeed = 1000000;
    static constexpr int kDefaultSpeed = 57600;

    // Every requester shares the card through this queue: one request at a
    // time, each owner in its turn.
    RequestQueue Queue;

    // Asks `payload` within the running turn of `owner` and waits for its
    // answer (kAnswerTicks) without blocking; requests 7 and 15 are done once
    // sent. A request that does not fit the board's buffer (empty) fails at once.
    void Ask(QObject *owner, const QByteArray &payload, CardDone done = {});
    // One request as a turn of its own.
    void Single(QObject *owner, const QByteArray &payload, CardDone done = {});

    // Debug level 0..2.
    int DebugLevel = 0;
    void AddInfoLine(const QString &text, InfoLevel level = InfoLevel::Always);

    // One tick of the answer waits (the queue counts them).
    void Tick() { Queue.Tick(); }

    // The answer handler for every frame 'F'.
    void HandleFileReply(boardlink::FramePayload payload);

    // Switches the link to 1,000,000 baud in a turn of its own and pings the
    // board there; falls back to 57,600 baud without an answer. `done` gets
    // whether the board answered at the high speed.
    void SwitchToHighSpeed(std::function<void(bool)> done = {});

    // Block data of the last answer 6.
    std::uint8_t *BlockData() { return FtpReplyArea.Block + 4; }

signals:
    void InfoLine(const QString &text);
    // Where the speed switch shows its progress ("Connecting...", "HS").
    void ShowFolderLabel(const QString &text);
    void ShowSpeedPanel(const QString &text);

private:
    // Clears what the answer will fill (the order every requester follows) and sends.
    void sendRequest(const QByteArray &payload);
    void reopenPort(int bps, platform::BaudRate selection);
};

} // namespace missions
