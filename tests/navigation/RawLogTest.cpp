// The raw data log's file and the reader that plays it back.
#include "navigation/model/RawLog.h"

#include "../support/EventCounter.h"
#include "../support/WaitUntil.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

using nav::RawLog;
using nav::RawLogReader;

namespace {

QList<QByteArray> linesOf(const QByteArray &bytes, int *dropped = nullptr)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    RawLogReader reader(&buffer);
    QList<QByteArray> lines;
    QByteArray line;
    while (reader.Next(line))
        lines << line;
    if (dropped)
        *dropped = reader.DroppedLines();
    return lines;
}

} // namespace

TEST(RawLog, OnePacketTextPerCarriageReturn)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("flight.log");
    RawLog log;
    log.WriteRawLog("lost");   // not open: nothing
    ASSERT_TRUE(log.Open(path));
    log.WriteRawLog("cO=>?@AB");
    log.WriteRawLog("bK==");
    log.Close();
    log.WriteRawLog("after");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "cO=>?@AB\rbK==\r");
    EXPECT_FALSE(log.Open(dir.filePath("no/such/folder/x.log")));
}

TEST(RawLog, ReaderSplitsAtEveryLineEndAndDropsOverlongLines)
{
    EXPECT_EQ(linesOf("a\rb\nc\r\nd"), (QList<QByteArray>{"a", "b", "c", "d"}));
    EXPECT_EQ(linesOf("\r\n\r\na\r\r\n\nb\r"), (QList<QByteArray>{"a", "b"}));
    EXPECT_TRUE(linesOf("").isEmpty());

    // The splitter's limit: 2047 characters still arrive, 2048 never do.
    int dropped = 0;
    const QByteArray longest(RawLogReader::kMaxLine - 1, 'x');
    const QByteArray huge(10000, 'y');
    const QList<QByteArray> lines =
        linesOf("first\r" + longest + "\r" + QByteArray(RawLogReader::kMaxLine, 'z') + "\r\n" + huge + "\rlast", &dropped);
    EXPECT_EQ(lines, (QList<QByteArray>{"first", longest, "last"}));
    EXPECT_EQ(dropped, 2);
    EXPECT_TRUE(linesOf(huge, &dropped).isEmpty());
    EXPECT_EQ(dropped, 1);
}

namespace {
// Serves its bytes, then fails as a disk that can no longer be read.
class FailingDevice : public QIODevice {
public:
    explicit FailingDevice(QByteArray bytes) : m_bytes(std::move(bytes)) { open(ReadOnly); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 max) override
    {
        if (m_bytes.isEmpty()) {
            setErrorString(QStringLiteral("Input/output error"));
            return -1;
        }
        const qint64 n = std::min<qint64>(max, m_bytes.size());
        std::memcpy(data, m_bytes.constData(), size_t(n));
        m_bytes.remove(0, n);
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
};
} // namespace

// A log that cannot be read to its end is no shorter log: the lines before the
// failure are handed on, and the playback ends with the system's reason.
TEST(RawLog, AReadFailureEndsThePlaybackWithItsReason)
{
    FailingDevice device("cO=>?@AB\rbK==\rcut");
    RawLogReader reader(&device);
    QList<QByteArray> lines;
    for (QByteArray line; reader.Next(line);)
        lines << line;
    EXPECT_EQ(lines, (QList<QByteArray>{"cO=>?@AB", "bK=="}));
    EXPECT_EQ(reader.ErrorText(), "Input/output error");

    // A regular file whose read fails at once.
    QString error;
    int packets = 0;
    EXPECT_FALSE(nav::PlayRawLog(QStringLiteral("/proc/self/mem"), [&](const QByteArray &) { ++packets; }, &error));
    EXPECT_EQ(packets, 0);
    EXPECT_EQ(error, QString::fromLocal8Bit(std::strerror(EIO)));
}

// A line's receiver that waits lets events in (a decoder's pause): the map
// closed and a playback started again meanwhile plays whole once the wait
// is over, although its first lines were ready while the old one handed on.
TEST(RawLog, APlaybackStartedInsideALinesWaitPlaysWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&](const QString &name, const QByteArray &text) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return f.fileName();
    };
    const QString first = write("first.log", "a1\ra2\r");
    const QString second = write("second.log", "b1\rb2\rb3\r");

    // The calls queued to the playback that reach it.
    EventCounter seenCalls(QEvent::MetaCall);
    nav::RawLogPlayback playback;
    playback.installEventFilter(&seenCalls);
    QList<QByteArray> played;
    int ended = 0;
    QObject::connect(&playback, &nav::RawLogPlayback::Finished, [&] { ++ended; });
    const auto keep = [&](const QByteArray &line) { played << line; };
    bool restarted = false;
    ASSERT_TRUE(playback.Start(first, [&](const QByteArray &line) {
        played << line;
        if (std::exchange(restarted, true))
            return;
        // The wait: the map closes, a playback starts again and its first
        // lines are announced inside it.
        playback.Stop();
        const int calls = seenCalls.count;
        EXPECT_TRUE(playback.Start(second, keep));
        EXPECT_TRUE(waitUntil([&] { return seenCalls.count > calls; }, 20000));
    }));
    ASSERT_TRUE(waitUntil([&] { return ended == 1; }, 20000)) << played.join(' ').toStdString();
    EXPECT_EQ(played, (QList<QByteArray>{"a1", "b1", "b2", "b3"}));
    EXPECT_FALSE(playback.Running());
}
