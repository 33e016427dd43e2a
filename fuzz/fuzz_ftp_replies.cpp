// The internal browser's reader of server replies on the control connection,
// and the readers of what replies carry: the data port of a 227 reply and the
// folder of a 257 reply.
//
// Input: byte 0 is the size of each piece the connection delivers
// (0: everything at once); the rest is the byte stream.
//
// Checks: every reply has a code 100..999 and at least one line; no line
// holds a line end or passes the line limit; a multi-line reply never passes
// its line limit; a parsed data port is not 0.

#include "FuzzSupport.h"

#include "missions/model/FtpBrowserClient.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::size_t step = data[0] ? data[0] : size;
    missions::FtpReplyReader reader;
    missions::FtpReply reply;
    for (std::size_t at = 1; at < size; at += step) {
        reader.Feed(QByteArray(reinterpret_cast<const char *>(data + at), qsizetype(std::min(step, size - at))));
        while (reader.TakeReply(reply)) {
            FUZZ_CHECK(reply.code >= 100 && reply.code <= 999);
            FUZZ_CHECK(!reply.lines.isEmpty() && reply.lines.size() <= missions::FtpReplyReader::kMaxReplyLines);
            for (const QString &line : reply.lines)
                FUZZ_CHECK(!line.contains('\n') && line.size() <= missions::FtpReplyReader::kMaxReplyLine);
            QHostAddress address;
            quint16 port = 0;
            if (missions::ParsePassiveReply(reply.text, address, port))
                FUZZ_CHECK(port != 0 && !address.isNull());
            QString folder;
            if (missions::ParsePwdReply(reply.text, folder))
                FUZZ_CHECK(folder.size() < reply.text.size());
        }
    }
    return 0;
}
