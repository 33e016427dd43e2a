#include "WBParamRecords.h"

#include "SettingsNeeds.h"

#include "platform/Cp1252.h"
#include "platform/Delay.h"
#include "platform/ProgramFolder.h"

#include <QFile>

namespace settings {

std::array<std::uint8_t, WBParamRequestBytes> WBParamRequest::Bytes() const
{
    const auto v = std::uint16_t(value);
    return {mode, id, std::uint8_t(v & 0xFF), std::uint8_t(v >> 8)};
}

std::optional<WBParamReply> DecodeWBParamReply(boardlink::FramePayload p)
{
    if (p.size < WBParamReplyBytes)
        return std::nullopt;
    return WBParamReply{p[0], std::int16_t(std::uint16_t(p[1] | (p[2] << 8)))};
}

QStringList ParseWBParameterNames(const QByteArray &file)
{
    // Lines end in CR LF, LF or CR; an end after the last line adds no name.
    QStringList names;
    qsizetype start = 0;
    const qsizetype n = file.size();
    while (start < n) {
        qsizetype end = start;
        while (end < n && file[end] != '\r' && file[end] != '\n')
            ++end;
        names << platform::FromCp1252(QByteArrayView(file).sliced(start, end - start));
        if (end < n && file[end] == '\r' && end + 1 < n && file[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return names;
}

QStringList LoadWBParameterNames()
{
    QFile f(platform::BesideProgramForRead(QLatin1String(WBParameterNamesFile)));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return ParseWBParameterNames(f.readAll());
}

void SendWBParamRequest(boardlink::FrameLink *link, const WBParamRequest &request)
{
    const SettingsNeeds &n = Needs();
    n.SetHubPollTimer(false);
    platform::Delay(WBParamSendPauseMs);
    if (link) {
        const auto bytes = request.Bytes();
        link->SendFrame('j', WBParamBoard, WBParamRequestBytes, bytes.data());
    }
    platform::Delay(WBParamSendPauseMs);
    n.SetHubPollTimer(true);
}

} // namespace settings
