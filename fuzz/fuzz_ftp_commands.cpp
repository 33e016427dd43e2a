// The FTP server's reader of command lines as a client sends them, and the
// readers of what the commands carry: the data port of PORT and EPRT and the
// card path of RETR and STOR.
//
// Input: byte 0 is the size of each piece the control connection delivers
// (0: everything at once); the rest is the byte stream.
//
// Checks: a command's keyword holds only printable capitals-or-signs and no
// line end; no line is longer than the limit; the buffer never keeps more
// than one unfinished line; a parsed data port lies in 1..65535.

#include "FuzzSupport.h"

#include "missions/model/CardServer.h"
#include "missions/model/FtpServer.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::size_t step = data[0] ? data[0] : size;
    QByteArray buffer;
    missions::FtpCommand cmd;
    for (std::size_t at = 1; at < size; at += step) {
        buffer.append(reinterpret_cast<const char *>(data + at), qsizetype(std::min(step, size - at)));
        while (missions::TakeFtpCommand(buffer, cmd)) {
            if (cmd.tooLong)
                continue;
            FUZZ_CHECK(!cmd.keyword.contains('\n') && !cmd.params.contains('\n'));
            FUZZ_CHECK(cmd.params.size() <= missions::kMaxCommandLine);
            for (QChar ch : cmd.keyword)
                FUZZ_CHECK(ch.unicode() > 0x20 && ch.unicode() < 0x7F && !ch.isLower());
            for (bool extended : {false, true}) {
                QHostAddress address;
                quint16 port = 0;
                if (missions::ParseDataPort(cmd.params, extended, address, port))
                    FUZZ_CHECK(port > 0 && !address.isNull());
            }
            const QString path = missions::CardPath(QStringLiteral("C:\\TEMP\\") + cmd.params);
            FUZZ_CHECK(!path.startsWith(QStringLiteral("C:\\TEMP\\")) || cmd.params.contains(QStringLiteral("C:")));
        }
        FUZZ_CHECK(buffer.size() <= missions::kMaxCommandLine || !buffer.contains('\n'));
    }
    return 0;
}
