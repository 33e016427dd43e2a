// The GPX log and the raw log on a disk that fills up mid-recording: the
// recording stops with the system's reason, and the file keeps every whole
// point or line written before, readable as it was.
#include "navigation/model/GpxLogger.h"
#include "navigation/model/RawLog.h"

#include "../support/PrintQString.h"
#include "../support/WriteFaultInjection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace nav;

namespace full_disk {

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QString kNoSpace = QString::fromLocal8Bit(std::strerror(ENOSPC));

// Each file is empty when the disk is armed, or made after, so `room` (the
// bytes the disk still takes) is as large as the file can grow.
class FullDisk : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folder = QFileInfo(dir.path()).canonicalFilePath();
    }
    void TearDown() override { DisarmWriteFault(); }
    void arm(long long room) { ArmWriteFault(QFile::encodeName(folder).constData(), WriteFaultDiskFull, room); }
    QTemporaryDir dir;
    QString folder;
};

OsdData inFlight()
{
    OsdData r;
    r.SetU8(osd::Version, kOsdVersion);
    r.SetU8(osd::SV_Flags, GpxLogger::kStartFlag);
    r.SetU8(osd::Sats, 9);
    return r;
}

TEST_F(FullDisk, GpxLogKeepsEveryWholePoint)
{
    const QString xmllint = QStandardPaths::findExecutable("xmllint");
    // Room for: nothing, part of the opening lines, the opening lines and
    // a little, and several points with the last one cut at various places
    // (a point with its extensions is about 900 bytes).
    for (const long long room : {0LL, 150LL, 420LL, 1000LL, 2345LL, 4000LL, 4001LL, 6666LL}) {
        SCOPED_TRACE(room);
        QTemporaryDir days(folder + QStringLiteral("/XXXXXX"));
        ASSERT_TRUE(days.isValid());
        GpxLogger log;
        log.LogFolder = [&] { return days.path(); };
        log.Clock = [] { return QDateTime(QDate(2024, 5, 17), QTime(13, 45, 9), Qt::UTC); };
        arm(room);
        QStringList whole;   // the points written before the failure
        for (int i = 0; i < 20 && !log.TakeFailure(); ++i) {
            GpxPointSource s;
            s.record = inFlight();
            s.lat = 48 + i;
            s.lon = 11;
            log.LogGpxPoint(s);
            if (log.GpxLogging)
                whole << QString::number(48 + i);
        }
        DisarmWriteFault();
        EXPECT_FALSE(log.GpxLogging);
        // Restarted by none of the same flight's records.
        GpxPointSource again;
        again.record = inFlight();
        log.LogGpxPoint(again);
        EXPECT_FALSE(log.GpxLogging);

        const QString path = log.Writer.Path();
        ASSERT_FALSE(path.isEmpty());
        const QByteArray file = fileBytes(path);
        EXPECT_LE(file.size(), room);
        QStringList kept;
        for (qsizetype at = file.indexOf("<trkpt lat=\""); at >= 0; at = file.indexOf("<trkpt lat=\"", at + 1))
            kept << QString::fromLatin1(file.mid(at + 12, file.indexOf('"', at + 12) - at - 12));
        EXPECT_EQ(kept, whole);
        // Where not even the opening lines fitted there is no file at all.
        if (!QFileInfo::exists(path))
            continue;
        EXPECT_TRUE(file.endsWith("</trkseg>\r\n</trk>\r\n</gpx>\r\n")) << file.right(80).toStdString();
        if (!xmllint.isEmpty()) {
            QProcess lint;
            lint.start(xmllint, {"--noout", path});
            ASSERT_TRUE(lint.waitForFinished(60000));
            EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
        }
    }
}

// A disk that fails every write (a card pulled, a stick gone bad) as the
// next point is added: the file keeps every whole point and its closing lines.
TEST_F(FullDisk, GpxLogStaysWholeWhenEveryWriteFails)
{
    GpxLogger log;
    log.LogFolder = [&] { return folder; };
    for (int i = 0; i < 4; ++i) {
        if (i == 3)
            ArmWriteFault(QFile::encodeName(folder).constData(), WriteFaultWrite, 0);
        GpxPointSource s;
        s.record = inFlight();
        s.lat = 48 + i;
        log.LogGpxPoint(s);
    }
    DisarmWriteFault();
    EXPECT_FALSE(log.GpxLogging);
    ASSERT_TRUE(log.TakeFailure());
    const QString failed = log.Writer.Path();
    const QByteArray file = fileBytes(failed);
    EXPECT_EQ(file.count("<trkpt lat="), 3);
    EXPECT_TRUE(file.endsWith("</trkpt>\r\n\r\n</trkseg>\r\n</trk>\r\n</gpx>\r\n")) << file.right(80).toStdString();
    // The failed file is closed: the program holds it no longer.
    EXPECT_EQ(log.Writer.State(), GpxWriterState::Closed);
    for (const QFileInfo &fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::NoDotAndDotDot))
        EXPECT_NE(fd.symLinkTarget(), failed) << "still open as " << fd.fileName().toStdString();

    // The rest of this flight writes nothing and says nothing more; the next
    // flight, the disk writing again, starts a file of its own.
    GpxPointSource s;
    s.record = inFlight();
    log.LogGpxPoint(s);
    EXPECT_FALSE(log.GpxLogging);
    EXPECT_FALSE(log.TakeFailure());
    s.record.SetU8(osd::SV_Flags, 0);
    log.LogGpxPoint(s);
    s.record = inFlight();
    log.LogGpxPoint(s);
    log.LogGpxPoint(s);
    ASSERT_TRUE(log.GpxLogging);
    EXPECT_FALSE(log.TakeFailure());
    EXPECT_NE(log.Writer.Path(), failed);
    EXPECT_EQ(fileBytes(failed), file);
    EXPECT_EQ(fileBytes(log.Writer.Path()).count("<trkpt lat="), 2);
}

// A recording ended by switching logging off, or by a start by hand while it
// runs, says when its closing lines could not be written, as a stop does.
TEST_F(FullDisk, EveryEndOfAGpxRecordingSaysItsFailure)
{
    for (const bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "started again" : "switched off");
        QTemporaryDir days(folder + QStringLiteral("/XXXXXX"));
        ASSERT_TRUE(days.isValid());
        GpxLogger log;
        QDate day(2024, 5, 17);
        log.LogFolder = [&] { return days.path(); };
        log.Clock = [&] { return QDateTime(day, QTime(13, 45, 9), Qt::UTC); };
        GpxPointSource s;
        s.record = inFlight();
        log.LogGpxPoint(s);
        ASSERT_TRUE(log.GpxLogging);
        const QString first = log.Writer.Path();
        // The running file's folder fails; the next day's takes the new file.
        ArmWriteFault(QFile::encodeName(QFileInfo(first).absolutePath()).constData(), WriteFaultWrite, 0);
        day = day.addDays(1);
        restart ? log.Start() : log.SetEnabled(false);
        DisarmWriteFault();
        const std::optional<GpxLogger::Failure> failure = log.TakeFailure();
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->path, first);
        EXPECT_EQ(failure->reason, QString::fromLocal8Bit(std::strerror(EIO)));
        EXPECT_EQ(log.GpxLogging, restart);
        EXPECT_TRUE(fileBytes(first).endsWith("</gpx>\r\n"));
    }
}

TEST_F(FullDisk, GpxFailureNamesTheFileAndTheSystemsReason)
{
    GpxLogger log;
    log.LogFolder = [&] { return folder; };
    arm(1500);
    for (int i = 0; i < 20; ++i) {
        GpxPointSource s;
        s.record = inFlight();
        log.LogGpxPoint(s);
        if (!log.GpxLogging)
            break;
    }
    const std::optional<GpxLogger::Failure> failure = log.TakeFailure();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->path, log.Writer.Path());
    EXPECT_EQ(failure->reason, kNoSpace);
    EXPECT_EQ(log.GpxStatusText, "ERROR");
}

TEST_F(FullDisk, RawLogStopsAndKeepsTheWholeLines)
{
    const QByteArray lines[] = {"cO=>?@AB", "bK==", "cO0123456789"};
    struct Case {
        long long room;
        QByteArray kept;
    };
    const Case cases[] = {
        {0, ""},
        {14, "cO=>?@AB\rbK==\r"},
        {20, "cO=>?@AB\rbK==\r"},
        {5, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.room);
        const QString path = folder + QStringLiteral("/raw%1.log").arg(c.room);
        RawLog log;
        ASSERT_TRUE(log.Open(path));
        arm(c.room);
        for (const QByteArray &line : lines)
            log.WriteRawLog(line);
        DisarmWriteFault();
        EXPECT_FALSE(log.IsOpen());
        EXPECT_EQ(log.ErrorText(), kNoSpace);
        log.WriteRawLog("after");
        EXPECT_EQ(fileBytes(path), c.kept);
    }
}

} // namespace full_disk
