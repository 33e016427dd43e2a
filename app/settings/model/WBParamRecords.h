#pragma once

#include "link/protocol/FrameLink.h"

#include <QByteArray>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

// The WayBoard's numbered parameters, read and written one at a time with
// 'j' and answered with 'J'. Number 255 is the altitude sensor's temperature
// compensation.
namespace settings {

constexpr std::uint8_t TempCompParamId = 255;
constexpr std::uint8_t WBParamBoard = 2;   // requests go to the WayBoard
constexpr int WBParamRequestBytes = 4;
constexpr int WBParamReplyBytes = 3;
constexpr int WBParamSendPauseMs = 100;    // before and after each request, poll timer off
constexpr int WBParamMin = -32768;
constexpr int WBParamMax = 32767;

// Payload of 'j'. Each window keeps its own; a read changes only mode and
// number, so the value bytes keep what the window last wrote.
struct WBParamRequest {
    enum Mode : std::uint8_t { Read = 0, Write = 1 };
    std::uint8_t mode = Read;
    std::uint8_t id = 0;
    std::int16_t value = 0;

    void SetRead(std::uint8_t number)
    {
        mode = Read;
        id = number;
    }
    void SetWrite(std::uint8_t number, std::int16_t v)
    {
        mode = Write;
        id = number;
        value = v;
    }
    // mode, number, value low byte first.
    std::array<std::uint8_t, WBParamRequestBytes> Bytes() const;
};

// Payload of 'J': number, value low byte first.
struct WBParamReply {
    std::uint8_t id = 0;
    std::int16_t value = 0;
};
// Nothing for a payload shorter than the record.
std::optional<WBParamReply> DecodeWBParamReply(boardlink::FramePayload payload);

// Parameter names, one a line, the line index being the number; Windows-1252.
QStringList ParseWBParameterNames(const QByteArray &file);
// "wbparameter.txt" beside the program; empty when there is none.
QStringList LoadWBParameterNames();
// The names of the file `path`; empty when it is not there or cannot be
// read whole (larger than kMaxWBParameterNamesBytes, say).
QStringList ReadWBParameterNames(const QString &path);
constexpr qint64 kMaxWBParameterNamesBytes = 1 << 20;
constexpr const char *WBParameterNamesFile = "wbparameter.txt";

// Sends one request without waiting for its answer: the hub's poll timer is
// off for the pauses around the frame so no poll frame comes in between.
void SendWBParamRequest(boardlink::FrameLink *link, const WBParamRequest &request);

} // namespace settings
