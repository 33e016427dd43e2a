// The FTP server's reader of command lines as a client sends them, and the
// readers of what the commands carry: the data port of PORT and EPRT and the
// card path of RETR and STOR.
//
// Input: byte 0 is the size of each piece the control connection delivers
// (0: everything at once); the rest is the byte stream.
//
// Checks: a command's keyword holds only printable capitals-or-signs and no
// line end; no argument holds a CR, LF or NUL; no line is longer than the
// limit; the reader never keeps more than one unfinished line; the same bytes
// give the same commands in pieces as in one; a parsed data port lies in
// 1..65535 and an allowed one is the peer's own at 1024 or above; an upload
// name names no folder; a name or path goes to the board only when it fits
// the board's request buffer, and a folder's steps each fit one.

#include "FuzzSupport.h"

#include "missions/model/CardServer.h"
#include "missions/model/FtpServer.h"

#include <algorithm>

namespace {

// The commands as one text each, for comparing two ways of reading the same bytes.
QStringList readAll(const std::uint8_t *data, std::size_t size, std::size_t step)
{
    missions::FtpLineReader reader;
    missions::FtpCommand cmd;
    QStringList commands;
    for (std::size_t at = 0; at < size; at += step) {
        reader.Feed(QByteArray(reinterpret_cast<const char *>(data + at), qsizetype(std::min(step, size - at))));
        while (reader.Take(cmd)) {
            commands << (cmd.tooLong ? QStringLiteral("<long>") : cmd.badChar ? QStringLiteral("<bad>") : cmd.keyword + '|' + cmd.params);
            if (cmd.tooLong || cmd.badChar)
                continue;
            FUZZ_CHECK(!cmd.keyword.contains('\n') && !cmd.params.contains('\n'));
            FUZZ_CHECK(!cmd.params.contains('\r') && !cmd.params.contains(QChar(0)));
            FUZZ_CHECK(cmd.params.size() <= missions::kMaxCommandLine);
            for (QChar ch : cmd.keyword)
                FUZZ_CHECK(ch.unicode() > 0x20 && ch.unicode() < 0x7F && !ch.isLower());
        }
        FUZZ_CHECK(reader.Buffered() <= missions::kMaxCommandLine + qsizetype(step));
    }
    return commands;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::size_t step = data[0] ? data[0] : size - 1;
    const QStringList pieces = readAll(data + 1, size - 1, std::max<std::size_t>(step, 1));
    FUZZ_CHECK(pieces == readAll(data + 1, size - 1, std::max<std::size_t>(size - 1, 1)));
    const QHostAddress peer(QHostAddress::LocalHost);
    for (const QString &command : pieces) {
        const QString params = command.section('|', 1);
        for (bool extended : {false, true}) {
            QHostAddress address;
            quint16 port = 0;
            if (missions::ParseDataPort(params, extended, address, port))
                FUZZ_CHECK(port > 0 && !address.isNull());
            if (missions::DataPortAllowed(params, extended, peer, address, port))
                FUZZ_CHECK(port >= 1024 && address.isEqual(peer, QHostAddress::TolerantConversion));
        }
        const QString path = missions::CardPath(QStringLiteral("C:\\TEMP\\") + params);
        FUZZ_CHECK(!path.startsWith(QStringLiteral("C:\\TEMP\\")) || params.contains(QStringLiteral("C:")));
        const QString name = missions::RootUploadName(path);
        FUZZ_CHECK(name.size() <= 12 && !name.contains('\\') && !name.contains('/'));

        // What a command would send the board fits the board's request
        // buffers, or nothing at all is sent.
        const QByteArray raw = params.toLatin1();
        const QByteArray nameRequest = missions::NameRequest(missions::DeleteFile, raw);
        FUZZ_CHECK(nameRequest.isEmpty() == (raw.size() > missions::kMaxNameBytes || raw.contains('\0')));
        FUZZ_CHECK(nameRequest.isEmpty() || (nameRequest.size() <= missions::kMaxNameBytes + 2 && nameRequest.indexOf('\0') == nameRequest.size() - 1));
        const QByteArray openRequest = missions::OpenReadRequest(0, raw);
        FUZZ_CHECK(openRequest.isEmpty() == (raw.size() > missions::kMaxPathBytes || raw.contains('\0')));
        FUZZ_CHECK(openRequest.isEmpty() || (openRequest.size() <= missions::kMaxPathBytes + 3 && openRequest.endsWith('\0')));
        // A folder however deep is reached in steps that each fit a request.
        for (const QByteArray &step : missions::FolderSteps(QLatin1Char('/') + params))
            FUZZ_CHECK(!step.isEmpty() && step.size() <= missions::kMaxNameBytes);
        // A listing's folder is what follows the option words.
        const QString folder = missions::ListingPath(params);
        FUZZ_CHECK(!folder.startsWith(QLatin1Char('-')) && params.contains(folder));
    }
    return 0;
}
