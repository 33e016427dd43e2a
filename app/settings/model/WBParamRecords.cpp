/*
 * Packs and unpacks the WayBoard's 'j' requests and 'J' answers, and sends a request with the
 * hub's poll timer paused around it. It also reads the parameter-name file into a list indexed by
 * parameter number. Names flow from LoadWBParameterNames to ReadWBParameterNames to
 * ParseWBParameterNames; a missing or unreadable file yields an empty list.
 */
#include "WBParamRecords.h"

#include "SettingsNeeds.h"

#include "platform/Cp1252.h"
#include "platform/Delay.h"
#include "platform/ProgramFolder.h"
#include "platform/RegularFile.h"
#include "platform/TextLines.h"

#include <QFile>

namespace settings {

std::array<std::uint8_t, WBParamRequestBytes> WBParamRequest::Bytes() const
{
    // Casting through uint16_t keeps the two's-complement bits: -2 becomes 0xFFFE and is sent as
    // FE FF, low byte first.
    const auto v = std::uint16_t(value);
    return {mode, id, std::uint8_t(v & 0xFF), std::uint8_t(v >> 8)};
}

std::optional<WBParamReply> DecodeWBParamReply(boardlink::FramePayload p)
{
    if (p.size < WBParamReplyBytes)
        return std::nullopt;
    // Rejoins the low and high bytes and reads them as signed, so 0xFE, 0xFF gives -2; bytes past
    // the third are ignored.
    return WBParamReply{p[0], std::int16_t(std::uint16_t(p[1] | (p[2] << 8)))};
}

QStringList ParseWBParameterNames(const QByteArray &file)
{
    // Lines end in CR LF, LF or CR; an end after the last line adds no name.
    // A byte order mark in front is no part of the first name.
    const bool utf8 = platform::IsMarkedUtf8(file);
    const QByteArrayView text = platform::WithoutByteOrderMark(file);
    QStringList names;
    qsizetype start = 0;
    const qsizetype n = text.size();
    while (start < n) {
        qsizetype end = start;
        while (end < n && text[end] != '\r' && text[end] != '\n')
            ++end;
        const QByteArrayView name = text.sliced(start, end - start);
        names << (utf8 ? QString::fromUtf8(name) : platform::FromCp1252(name));
        // A CR directly followed by LF ends one line, not two, while a lone CR or LF each end a
        // line. An empty line therefore still yields an empty name and keeps the following numbers
        // aligned.
        if (end < n && text[end] == '\r' && end + 1 < n && text[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return names;
}

QStringList LoadWBParameterNames() { return ReadWBParameterNames(platform::BesideProgramForRead(QLatin1String(WBParameterNamesFile))); }

QStringList ReadWBParameterNames(const QString &path)
{
    const std::optional<QByteArray> file = platform::ReadTextFileWhole(path, kMaxWBParameterNamesBytes);
    return file ? ParseWBParameterNames(*file) : QStringList();
}

void SendWBParamRequest(boardlink::FrameLink *link, const WBParamRequest &request)
{
    const SettingsNeeds &n = Needs();
    n.SetHubPollTimer(false);
    platform::Delay(WBParamSendPauseMs);
    // Without a link, only the pauses and the timer switching take place.
    if (link) {
        const auto bytes = request.Bytes();
        link->SendFrame('j', WBParamBoard, WBParamRequestBytes, bytes.data());
    }
    platform::Delay(WBParamSendPauseMs);
    n.SetHubPollTimer(true);
}

} // namespace settings
