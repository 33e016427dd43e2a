#pragma once

// The WayBoard's memory card as the PC reaches it: every file operation is
// one request 'f' to the WayBoard, answered by a frame 'F'. One answer area
// serves every requester, so only one request may be outstanding at a time.
#include "link/protocol/FrameLink.h"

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

class MemoryCard : public QObject {
    Q_OBJECT
public:
    explicit MemoryCard(QObject *parent = nullptr);

    // The link requests go out on (none: nothing is sent).
    boardlink::FrameLink *Link = nullptr;

    FtpReplyAreaT FtpReplyArea;
    QString FtpPwdDir;
    std::uint8_t FtpErrorCode = 0;
    bool FtpFileMode = false;
    FtpDictionaryT FtpDictionary;
    std::uint32_t FtpTickCount = 0;

    // The one-second tick of the answer waits; runs from creation on.
    QTimer TickTimer;
    static constexpr int kTickMs = 1000;
    static constexpr int kAnswerTicks = 6;
    static constexpr int kRequestPauseMs = 300;
    static constexpr int kSpeedPauseMs = 150;
    static constexpr int kDefaultSpeedPauseMs = 200;
    static constexpr int kHighSpeed = 1000000;
    static constexpr int kDefaultSpeed = 57600;

    // Debug level 0..2 and where information lines go.
    int DebugLevel = 0;
    std::function<void(const QString &)> InfoLine;
    // Where the speed switch shows its progress ("Connecting...", "HS").
    std::function<void(const QString &)> ShowFolderLabel;
    std::function<void(const QString &)> ShowSpeedPanel;
    void AddInfoLine(const QString &text, InfoLevel level = InfoLevel::Always);

    void Tick() { ++FtpTickCount; }
    std::uint32_t TickDeadline(std::uint32_t n) const { return FtpTickCount + n - 1; }
    bool TickExpired(std::uint32_t deadline) const { return FtpTickCount >= deadline; }

    // The answer handler for every frame 'F'.
    void HandleFileReply(boardlink::FramePayload payload);

    void Send(const QByteArray &payload);
    // Waits for the answer flag or the fifth tick; true when the answer came.
    bool WaitForFileAnswer();
    // Requests 4, 10, 11, 12: clear, send, pause, wait. False when the name
    // does not fit the request (nothing is sent, `Status` stays 0).
    bool NameRequestWait(FileFrameSub sub, const QByteArray &name);
    // Clears the answer flag, sends and waits.
    bool RequestWait(const QByteArray &payload);

    bool SwitchToHighSpeed();

    // Block data of the last answer 6.
    std::uint8_t *BlockData() { return FtpReplyArea.Block + 4; }
};

} // namespace missions
