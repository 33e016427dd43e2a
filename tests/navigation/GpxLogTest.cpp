// The GPX track log without a window: the file a flight makes (byte for byte,
// and as xmllint and gpsbabel read it), element names, the start and stop
// rule, file names and folders, and what a file that cannot be written does.
#include "navigation/model/GpxLogger.h"

#include "platform/Cp1252.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace nav;

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A record as the WayBoard sends it in flight.
OsdData flightRecord(bool startFlag, int step)
{
    OsdData r;
    r.SetU8(osd::Version, kOsdVersion);
    r.SetU8(osd::Sats, std::uint8_t(9 + step));
    r.SetU16(osd::Altimeter, std::uint16_t(25 + step));
    r.SetU16(osd::SetpointAltitude, 30);
    r.SetU16(osd::Variometer, std::uint16_t(-3));
    r.SetU16(osd::Heading, 270);
    r.SetU16(osd::GroundSpeed, 520);
    r.SetU16(osd::TopSpeed, std::uint16_t(-12));
    r.SetU16(osd::Voltage, 126);
    r.SetU16(osd::Current, 125);
    r.SetU16(osd::UsedCapacity, std::uint16_t(850 + step));
    r.SetU8(osd::RCQuality, 200);
    r.SetU16(osd::CompassHeading, 271);
    r.SetU8(osd::NickAngle, std::uint8_t(-5));
    r.SetU8(osd::RollAngle, 7);
    r.SetU8(osd::WB_Flags, 0x82);
    r.SetU8(osd::SV_Flags, startFlag ? 0x02 : 0x00);
    r.SetU8(osd::StatusFlags2, 0x0B);
    r.SetU8(osd::Thrust, 90);
    r.SetU8(osd::Errorcode, 0);
    r.SetU8(osd::WaypointIndex, 2);
    r.SetU8(osd::WaypointNumber, 5);
    r.SetU8(osd::WaypointHoldTime, 75);
    r.SetU16(osd::OperatingRange, 250);
    r.SetU16(osd::HomeDistance, std::uint16_t(-15));
    r.SetU16(osd::TargetBearing, 45);
    r.SetU16(osd::TargetDistance, 1234);
    return r;
}

class GpxLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        log.Clock = [this] { return now; };
        log.LogFolder = [this] { return logFolder(); };
        log.VersionText = [] { return QStringLiteral("V2.22a"); };
        log.BoardVersion = [this] { return version; };
        log.EnableStopTimer = [this] { ++stopTimerEnables; };
        log.Writer.LinkAddress = QStringLiteral("https://skyvane.example/?a=1&b=2");
    }
    QString logFolder() const { return dir.filePath(QStringLiteral("GPX_LOG")); }
    QString dayFolder() const { return QDir(logFolder()).filePath(QStringLiteral("20240517")); }
    QString fileAt(const QString &time) const { return QDir(dayFolder()).filePath("2024_05_17__" + time + ".gpx"); }

    void record(bool startFlag, int step = 0)
    {
        GpxPointSource s;
        s.record = flightRecord(startFlag, step);
        s.lat = 29.9771860 + step * 0.0001;
        s.lon = -31.132915;
        s.flightTime = QStringLiteral("2:0%1").arg(step);
        s.waypointName = waypointName;
        s.motorCurrents = &currents;
        s.motorTemperatures = &temperatures;
        s.logAnalog = logAnalog;
        s.analogNames = analogNames;
        s.analogValues = analogValues;
        log.LogGpxPoint(s);
    }
    void tick() { now = now.addSecs(1); }
    // The file is written whole after every point; closed, the writer is done with it.
    static bool wholeFile(const QString &path) { return readAll(path).endsWith("</trk>\r\n</gpx>\r\n"); }
    bool closedFile(const QString &path) const
    {
        return (log.Writer.State() == GpxWriterState::Closed || log.Writer.Path() != path) && wholeFile(path);
    }

    QTemporaryDir dir;
    GpxLogger log;
    QDateTime now{QDate(2024, 5, 17), QTime(13, 45, 9), Qt::UTC};
    std::array<std::uint8_t, 3> version{2, 3, 1};
    int stopTimerEnables = 0;
    QString waypointName = QStringLiteral("P");
    std::array<QString, kMotorCount> currents, temperatures;
    bool logAnalog = false;
    QStringList analogNames, analogValues;
};

TEST_F(GpxLog, AFlightMakesTheFileGpsbabelReads)
{
    // Names and values that plain 8-bit text would break: a degree sign, an
    // ampersand and angle brackets.
    waypointName = QString::fromUtf8("Hütte & <Nord> 20° ");
    currents[0] = "12";
    temperatures[1] = "31";
    logAnalog = true;
    analogNames = {"Alt [m]", "Gyro-Nick", "12", "$1F", "", "a,b", QString::fromUtf8("Temp °C"), "Speed %"};
    for (int i = 8; i < 32; ++i)
        analogNames << QStringLiteral("Ch %1").arg(i);
    for (int i = 0; i < 32; ++i)
        analogValues << QString::number(i * 7 - 20);
    analogValues[7] = "5&<6>";

    record(true, 0);
    ASSERT_TRUE(log.GpxLogging);
    tick();
    record(true, 1);
    tick();
    record(false, 2);
    EXPECT_EQ(stopTimerEnables, 1);
    EXPECT_EQ(log.GpxStatusText, "logging... 3");
    log.StopTimerFired();
    EXPECT_FALSE(log.GpxLogging);
    EXPECT_EQ(log.GpxStatusText, "stopped");
    EXPECT_FALSE(log.TakeFailure());
    // Motor controllers that never reported count as "0", in the texts themselves.
    EXPECT_EQ(currents[5], "0");

    const QString path = fileAt("13_45_09");
    const QByteArray written = readAll(path);
    const QString golden = QStringLiteral(NAV_DATA_DIR "/flight.gpx");
    if (written != readAll(golden)) {
        QFile::remove("flight.gpx.actual");
        QFile::copy(path, "flight.gpx.actual");
        FAIL() << "differs from " << golden.toStdString() << " (written: flight.gpx.actual)";
    }

    const QString xmllint = QStandardPaths::findExecutable("xmllint");
    const QString gpsbabel = QStandardPaths::findExecutable("gpsbabel");
    if (xmllint.isEmpty() || gpsbabel.isEmpty())
        GTEST_SKIP() << "xmllint (libxml2-utils) or gpsbabel is not installed: scripts/deps.sh installs them";
    QProcess lint;
    lint.start(xmllint, {"--noout", path});
    ASSERT_TRUE(lint.waitForFinished(60000));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
    EXPECT_TRUE(lint.readAllStandardError().isEmpty());
    QProcess babel;
    babel.start(gpsbabel, {"-t", "-i", "gpx", "-f", path, "-o", "unicsv", "-F", "-"});
    ASSERT_TRUE(babel.waitForFinished(60000));
    EXPECT_EQ(babel.exitCode(), 0) << babel.readAllStandardError().toStdString();
    const QList<QByteArray> rows = babel.readAllStandardOutput().trimmed().split('\n');
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].trimmed(), "No,Latitude,Longitude,Altitude,Satellites,Date,Time");
    EXPECT_EQ(rows[1].trimmed(), "1,29.977186,-31.132915,25.0,9,2024/05/17,13:45:09");
    EXPECT_EQ(rows[3].trimmed(), "3,29.977386,-31.132915,27.0,11,2024/05/17,13:45:11");
}

TEST(GpxNames, AnalogChannelNamesBecomeElementNames)
{
    struct Case {
        QString caption;
        QString name;
    };
    const Case cases[] = {
        {"Alt [m]", "Altm"},
        {"Gyro-Nick", "Gyro_Nick"},
        {"12", "Value_7"},
        {"-12", "_12"},
        {"$1F", "Value_7"},
        {"", "Value_7"},
        {" [.%] ", "Value_7"},
        {"a,b", "a,b"},   // the writer makes it a_b
        {"Speed %", "Speed"},
        {QString::fromUtf8("Höhe"), QString::fromUtf8("Höhe")},
        // Still no XML name: a digit first, or a character no name may hold.
        {"1abc", "Value_7"},
        {"-abc", "_abc"},
        {QString::fromUtf8("Temp °C"), "Value_7"},
        {"x&y", "Value_7"},
        {"ns:x", "Value_7"},
        {"q\"", "Value_7"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AnalogElementName(c.caption, 7), c.name) << c.caption.toStdString();
    EXPECT_EQ(GpxWriter::CleanName("a,b<c>[d]"), "a_b_c__d_");
}

TEST(GpxNames, DescriptionNamesTheWayBoardSoftware)
{
    EXPECT_EQ(GpxDescription(0, 0, 0), "WB SW:0.0a");
    EXPECT_EQ(GpxDescription(2, 3, 1), "WB SW:2.3b");
    EXPECT_EQ(GpxDescription(1, 12, 0), "WB SW:1.12a");
}

TEST_F(GpxLog, NoVersionFrameYetGivesVersionZero)
{
    version = {0, 0, 0};
    ASSERT_TRUE(log.StartGpxLog());
    log.Stop();
    EXPECT_TRUE(readAll(fileAt("13_45_09")).contains("<desc>WB SW:0.0a</desc>\r\n"));
}

TEST_F(GpxLog, FlagDroppingAndRisingAgainEndsTheFileWhenTheTimerFires)
{
    record(true);
    tick();
    record(false);
    EXPECT_EQ(stopTimerEnables, 1);
    // Mid-flight the file on disk is whole already: a program killed now
    // leaves a track every reader takes.
    EXPECT_FALSE(closedFile(fileAt("13_45_09")));
    EXPECT_TRUE(readAll(fileAt("13_45_09")).endsWith("</trkpt>\r\n\r\n</trkseg>\r\n</trk>\r\n</gpx>\r\n"));
    tick();
    record(true);   // rises within the 3 s: the recording goes on
    tick();
    record(false);  // the enabled timer runs on (the window's timer is not restarted)
    EXPECT_TRUE(log.GpxLogging);
    log.StopTimerFired();
    EXPECT_TRUE(closedFile(fileAt("13_45_09")));
    EXPECT_EQ(readAll(fileAt("13_45_09")).count("<trkpt "), 4);
    // The next record with the flag starts a new file with a new name; the
    // counter goes on.
    tick();
    record(true);
    EXPECT_TRUE(log.GpxLogging);
    EXPECT_TRUE(QFile::exists(fileAt("13_45_13")));
    EXPECT_EQ(log.GpxStatusText, "logging... 5");
}

TEST_F(GpxLog, StopLoggingInFlightHoldsUntilTheNextFlightOrAStartByHand)
{
    record(true);
    tick();
    record(false);   // the flag drops: the stop timer is armed
    tick();
    record(true);
    log.Stop();
    EXPECT_EQ(log.GpxStatusText, "stopped");
    EXPECT_EQ(stopTimerEnables, 1) << "the stop ends the file itself";
    EXPECT_TRUE(closedFile(fileAt("13_45_09")));
    // The rest of the flight starts nothing, nor does the timer end anything.
    for (int i = 0; i < 3; ++i) {
        tick();
        record(true);
    }
    log.StopTimerFired();
    EXPECT_FALSE(log.GpxLogging);
    EXPECT_EQ(log.GpxStatusText, "stopped");
    EXPECT_FALSE(QFile::exists(fileAt("13_45_12")));
    // A new flight starts a file.
    tick();
    record(false);
    tick();
    record(true);
    EXPECT_TRUE(log.GpxLogging);
    EXPECT_FALSE(closedFile(fileAt("13_45_15")));
    // So does a start by hand after a stop, and the flight's records go on in it.
    log.Stop();
    tick();
    log.Start();
    tick();
    record(true);
    EXPECT_TRUE(log.GpxLogging);
    log.Stop();
    EXPECT_EQ(readAll(fileAt("13_45_16")).count("<trkpt "), 1);
    EXPECT_EQ(QDir(dayFolder()).entryList({"*.gpx"}).size(), 3);
}

TEST_F(GpxLog, RecordingsStartedInTheSameSecondKeepTheirOwnFiles)
{
    log.Start();
    EXPECT_EQ(log.GpxStatusText, "logging...");
    record(true);
    log.Start();
    record(true);
    record(true);
    log.Start();
    log.Stop();
    EXPECT_EQ(readAll(fileAt("13_45_09")).count("<trkpt "), 1);
    EXPECT_EQ(readAll(fileAt("13_45_09_2")).count("<trkpt "), 2);
    EXPECT_TRUE(closedFile(fileAt("13_45_09")));
    EXPECT_TRUE(closedFile(fileAt("13_45_09_2")));
    EXPECT_TRUE(closedFile(fileAt("13_45_09_3")));
}

TEST_F(GpxLog, DayFolderAndTimesFollowUtc)
{
    // Local 00:30 in a zone two hours ahead of UTC is the previous day there.
    now = QDateTime(QDate(2024, 5, 18), QTime(0, 30, 0), Qt::OffsetFromUTC, 2 * 3600);
    record(true);
    log.Stop();
    const QString path = QDir(logFolder()).filePath("20240517/2024_05_17__22_30_00.gpx");
    EXPECT_TRUE(readAll(path).contains(" <time>2024-05-17T22:30:00Z</time>\r\n"));
}

TEST_F(GpxLog, APointHasTheTimeItsRecordArrivedHoweverLateItIsHandled)
{
    // Records that waited behind a busy window are handled in a burst.
    const QDateTime start = now;
    for (int i = 0; i < 3; ++i) {
        GpxPointSource s;
        s.record = flightRecord(true, i);
        s.arrived = start.addSecs(i);
        now = start.addSecs(12);
        log.LogGpxPoint(s);
    }
    log.Stop();
    const QByteArray file = readAll(fileAt("13_45_21"));
    EXPECT_TRUE(file.contains(" <time>2024-05-17T13:45:09Z</time>\r\n"));
    EXPECT_TRUE(file.contains(" <time>2024-05-17T13:45:11Z</time>\r\n"));
    EXPECT_FALSE(file.contains("13:45:21Z"));
}

TEST_F(GpxLog, AFileThatCannotBeCreatedEndsTheRecordingWithOneReport)
{
    // The day folder's place is taken by a file: nothing can be created there.
    QDir().mkpath(logFolder());
    QFile blocker(dayFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    for (int i = 0; i < 5; ++i)
        record(true);
    EXPECT_FALSE(log.GpxLogging);
    EXPECT_EQ(log.GpxStatusText, "ERROR");
    const std::optional<GpxLogger::Failure> failure = log.TakeFailure();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->path, fileAt("13_45_09"));
    EXPECT_EQ(failure->reason, QString::fromLocal8Bit(std::strerror(ENOTDIR)));
    record(true);
    EXPECT_FALSE(log.TakeFailure()) << "one report per recording";
    // The next flight tries again, and reports again.
    record(false);
    record(true);
    EXPECT_TRUE(log.TakeFailure());
    EXPECT_EQ(log.GpxPointCounter, 0);
}

TEST(GpxWriterFailure, AFailingWriteDropsTheFileAndSaysWhy)
{
    if (!QFileInfo::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    GpxWriter w;
    // The disk is full: the header never reaches it.
    EXPECT_FALSE(w.CreateFile("/dev/full", "V2.22a", "WB SW:0.0a"));
    EXPECT_EQ(w.ErrorText(), QString::fromLocal8Bit(std::strerror(ENOSPC)));
    EXPECT_EQ(w.State(), GpxWriterState::Closed);
    EXPECT_FALSE(w.AddPoint("1", "2"));
    EXPECT_FALSE(w.AddExtData("x", "1"));
    EXPECT_TRUE(w.CloseFile());
}

// The first reader error of a file: "line: message", or empty.
QString readerError(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot open");
    QXmlStreamReader r(&f);
    while (!r.atEnd())
        r.readNext();
    return r.hasError() ? QStringLiteral("%1: %2").arg(r.lineNumber()).arg(r.errorString()) : QString();
}

// One track point whose analog names are `captions` and whose values are
// `values`.
void writePoint(const QString &path, const QStringList &captions, const QStringList &values)
{
    GpxWriter w;
    ASSERT_TRUE(w.CreateFile(path, "V2.22a", "WB SW:2.3b"));
    ASSERT_TRUE(w.AddPoint("48.1", "11.5"));
    for (int i = 0; i < captions.size(); ++i)
        ASSERT_TRUE(w.AddExtData(AnalogElementName(captions[i], i), values.value(i, "0")));
    ASSERT_TRUE(w.CloseFile());
}

TEST(GpxNames, BoardNamesOfEveryHighByteAndControlValuesMakeFilesTheReadersTake)
{
    // The board's analog names are Windows-1252: every byte from 0x80 up,
    // first in a name and within one, each in a file of its own.
    QTemporaryDir dir;
    QStringList allCaptions, allValues;
    for (int b = 0x80; b <= 0xFF; ++b) {
        const char byte = char(b);
        const QStringList captions = {platform::FromCp1252(QByteArray(1, byte) + "x"),
                                      platform::FromCp1252(QByteArray("A") + byte + "b")};
        const QString path = dir.filePath(QStringLiteral("byte_%1.gpx").arg(b, 2, 16));
        writePoint(path, captions, {});
        EXPECT_EQ(readerError(path), QString()) << "byte 0x" << std::hex << b;
        allCaptions << captions;
    }
    // Values holding every control character and a lone surrogate.
    QStringList controlCaptions, controlValues;
    for (int c = 0; c < 0x20; ++c) {
        controlCaptions << QStringLiteral("Ctl%1").arg(c);
        controlValues << QStringLiteral("1") + QChar(char16_t(c)) + QStringLiteral("2");
    }
    controlCaptions << "Surrogate";
    controlValues << QStringLiteral("1") + QChar(char16_t(0xD800)) + QStringLiteral("2");
    const QString controls = dir.filePath("controls.gpx");
    writePoint(controls, controlCaptions, controlValues);
    EXPECT_EQ(readerError(controls), QString());

    // Names that stay are XML 1.0 names; the others are "Value_" and the index.
    EXPECT_EQ(AnalogElementName(platform::FromCp1252("A\x80" "b"), 3), "Value_3");
    EXPECT_EQ(AnalogElementName(platform::FromCp1252("A\x99"), 3), "Value_3");
    EXPECT_EQ(AnalogElementName(platform::FromCp1252("H\xF6he"), 3), QString::fromUtf8("H\u00f6he"));

    // All of them in one file, as xmllint and gpsbabel read it.
    allCaptions << controlCaptions;
    for (int i = 0; i < allCaptions.size() - controlCaptions.size(); ++i)
        allValues << QString::number(i);
    allValues << controlValues;
    const QString all = dir.filePath("all.gpx");
    writePoint(all, allCaptions, allValues);
    const QString xmllint = QStandardPaths::findExecutable("xmllint");
    const QString gpsbabel = QStandardPaths::findExecutable("gpsbabel");
    if (xmllint.isEmpty() || gpsbabel.isEmpty())
        GTEST_SKIP() << "xmllint (libxml2-utils) or gpsbabel is not installed: scripts/deps.sh installs them";
    QProcess lint;
    lint.start(xmllint, {"--noout", all});
    ASSERT_TRUE(lint.waitForFinished(60000));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
    QProcess babel;
    babel.start(gpsbabel, {"-t", "-i", "gpx", "-f", all, "-o", "unicsv", "-F", "-"});
    ASSERT_TRUE(babel.waitForFinished(60000));
    EXPECT_EQ(babel.exitCode(), 0) << babel.readAllStandardError().toStdString();
    const QList<QByteArray> rows = babel.readAllStandardOutput().trimmed().split('\n');
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[1].startsWith("1,48.1")) << rows[1].toStdString();
}

} // namespace
