// An answer's head read one way only: the length curl will go by is the
// length the head says, or the head is broken.

#include "common/fetch/HeadReader.h"

#include <gtest/gtest.h>

#include <QUrl>

namespace {

struct Read {
    bool complete = false;
    bool broken = false;
    qint64 length = -1;
};

Read ReadHead(const QByteArray &fields)
{
    fetch::HeadReader reader;
    reader.Start(QUrl(QStringLiteral("http://example.test/")));
    const QByteArray head = "HTTP/1.1 200 OK\r\n" + fields + "\r\n";
    for (const QByteArray &line : head.split('\n'))
        reader.Take(line + '\n');
    return {reader.Complete(), reader.Broken(), reader.Read().contentLength};
}

TEST(HeadReader, ABodyIsFramedOneWayOrTheHeadIsBroken)
{
    struct Case {
        QByteArray fields;
        bool broken;
        qint64 length;
    };
    const Case cases[] = {
        {"Content-Length: 7\r\n", false, 7},
        {"", false, -1},
        {"Transfer-Encoding: chunked\r\n", false, -1},
        {"Content-Length: 7\r\ncontent-length: 7\r\n", false, 7},
        {"Content-Length: 7, 7\r\n", false, 7},
        {"Content-Length: 5\r\nContent-Length: 7\r\n", true, -1},
        {"Content-Length: 5, 7\r\n", true, -1},
        {"Content-Length: 7\r\nTransfer-Encoding: chunked\r\n", true, -1},
        {"Transfer-Encoding: chunked\r\nContent-Length: 7\r\n", true, -1},
        {"Content-Length: 7abc\r\n", true, -1},
        {"Content-Length: -1\r\n", true, -1},
        {"Content-Length: +7\r\n", true, -1},
        {"Content-Length:\r\n", true, -1},
        {"Content-Length: 99999999999999999999999\r\n", true, -1},
        {"Content-Length: 007\r\n", false, 7},
        // Curl undoes every transfer coding it is sent, asked for or not.
        {"TRANSFER-ENCODING: Chunked\r\n", false, -1},
        {"Transfer-Encoding: , chunked\r\n", false, -1},
        {"Transfer-Encoding: gzip, chunked\r\n", true, -1},
        {"Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n", true, -1},
        {"Transfer-Encoding: chunked, chunked\r\n", true, -1},
        {"Transfer-Encoding: identity\r\n", true, -1},
        {"Transfer-Encoding:\r\n", true, -1},
        // Fields curl frames or decodes by, written so that curl does not
        // read them as written.
        {"Transfer-Encoding:\r\n chunked\r\n", true, -1},
        {"Transfer-Encoding : chunked\r\n", true, -1},
        {"Content-Length\t: 7\r\n", true, -1},
        {" Content-Length: 7\r\n", true, -1},
        {"Content-Length: 7\r\nContent-Encoding:\r\n gzip\r\n", true, -1},
        {"Content-Length: 7\r\nContent-Encoding : gzip\r\n", true, -1},
        // Within a head a line like a status line is one more field.
        {"Transfer-Encoding: gzip, chunked\r\nHTTP/1.1 200 OK: x\r\n", true, -1},
        {"Content-Length: 5\r\nHTTP/1.1 200 OK: x\r\nContent-Length: 7\r\n", true, -1},
        // Any other field may be folded or spaced.
        {"Content-Length: 7\r\nContent-Type: text/plain;\r\n charset=utf-8\r\n", false, 7},
        {"X-Length : 5\r\nContent-Length: 7\r\n", false, 7},
    };
    for (const Case &c : cases) {
        const Read r = ReadHead(c.fields);
        EXPECT_TRUE(r.complete) << c.fields.constData();
        EXPECT_EQ(r.broken, c.broken) << c.fields.constData();
        EXPECT_EQ(r.length, c.length) << c.fields.constData();
    }
}

// Interim answers have heads of their own: only the final one counts.
TEST(HeadReader, AnInterimAnswersLengthsDoNotCount)
{
    fetch::HeadReader reader;
    reader.Start(QUrl(QStringLiteral("http://example.test/")));
    for (const char *line : {"HTTP/1.1 100 Continue\r\n", "Content-Length: 5\r\n", "\r\n", "HTTP/1.1 200 OK\r\n",
                             "Content-Length: 7\r\n", "\r\n"})
        reader.Take(line);
    EXPECT_TRUE(reader.Complete());
    EXPECT_FALSE(reader.Broken());
    EXPECT_EQ(reader.Read().contentLength, 7);
}

} // namespace
