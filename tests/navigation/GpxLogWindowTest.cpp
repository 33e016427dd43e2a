// The map window's GPX log and raw data log on its real widgets: OSD records
// handed to the frame receiver start and end recordings, the menu's items and
// the stop timer work on them, failures show once; the raw log keeps every
// packet text and plays a log back through the receiver. Last, the simulated
// WayBoard on a pseudo-terminal raises and clears its start flag.
#include "../support/AnsweredBoxes.h"
#include "../support/FifoReads.h"
#include "../support/Named.h"
#include "../support/PrintQString.h"
#include "../support/PrivateUserFolders.h"
#include "../support/SimBoardsPty.h"
#include "../support/WaitUntil.h"
#include "../support/WriteFaultInjection.h"

#include "navigation/model/NavNeeds.h"
#include "navigation/windows/NavGpx.h"
#include "navigation/windows/UNav.h"

#include "platform/Delay.h"
#include "platform/Dialogs.h"
#include "../support/ScriptedDialogs.h"
#include "platform/ProgramFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QTimeZone>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

QByteArray readLog(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file is written whole after every point.
bool wholeFile(const QString &path) { return readLog(path).endsWith("</trk>\r\n</gpx>\r\n"); }

// The packet text the port's splitter hands the receiver for a frame.
QByteArray packetText(char letter, std::uint8_t address, const QByteArray &payload)
{
    const QByteArray frame = boardlink::BuildFrame(letter, address, payload);
    return frame.mid(1, frame.size() - 4);
}

class GpxWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        userFolders.emplace(dir.path());
        programFolder.emplace(dir.path());
        // The utility library beside the program brings the GPX log.
        QFile::copy(QStringLiteral(RUDOVO_LIBRARY), dir.filePath("librudovo.so"));
        nav::Needs().VersionText = [] { return QStringLiteral("V2.22a"); };
    }
    void TearDown() override
    {
        w.reset();
        link.reset();
        sim.reset();
        programFolder.reset();
        userFolders.reset();
    }
    void makeWindow(boardlink::FrameLink *on = nullptr)
    {
        if (!on) {
            link = std::make_unique<boardlink::FrameLink>();
            on = link.get();
        }
        w = std::make_unique<TFNav>(nullptr, on);
        w->GpxLog().Logger().Clock = [this] { return now; };
        w->show();
    }
    // One OSD record from the WayBoard, as the port delivers it.
    void record(bool startFlag)
    {
        QByteArray r(nav::kOsdSize, '\0');
        r[nav::osd::Version] = char(nav::kOsdVersion);
        r[nav::osd::SV_Flags] = char(startFlag ? 0x02 : 0x00);
        r[nav::osd::Sats] = 9;
        link->ComDataPacket1Packet(packetText('O', boardlink::WayBoard, r));
        now = now.addSecs(1);
    }
    bool recording(const QString &path) const
    {
        return w->GpxLog().Logger().Writer.State() != nav::GpxWriterState::Closed && w->GpxLog().Logger().Writer.Path() == path;
    }
    QString status() const { return Named<QLabel>(w.get(), "LGPXStatus")->text(); }
    QAction *item(const char *name) const { return Named<QAction>(w.get(), name); }
    QTimer *stopTimer() const { return Named<QTimer>(w.get(), "TimerGPXStop"); }
    // The item's queued handler has run (it opens a dialog once the menu closed).
    void clickQueued(const char *name)
    {
        item(name)->trigger();
        QCoreApplication::sendPostedEvents();
    }
    bool closedFile(const QString &path) const { return !recording(path) && wholeFile(path); }
    // The map on the simulated boards, the aircraft in flight, on the clock.
    void flyOnSimBoards(FakeLinkEnvironment &env)
    {
        link = std::make_unique<boardlink::FrameLink>(&env);
        ASSERT_TRUE(OpenOnSimBoards(dir, sim, *link, env.port, [](sim::SimBoards &b) { b.Osd.SetStartFlag(true); }));
        makeWindow(link.get());
        w->GpxLog().Logger().Clock = [] { return QDateTime::currentDateTime(); };
    }
    // What the hub's poll scheduler asks for while the map is shown.
    void requestOsd() { link->SendFrame('o', boardlink::WayBoard, QByteArray::fromHex("0a040001000000000000")); }
    QString logFolder() const { return dir.filePath("GPX_LOG"); }
    QString fileAt(const QString &time) const
    {
        return QDir(logFolder()).filePath("20240517/2024_05_17__" + time + ".gpx");
    }
    QStringList gpxFiles() const
    {
        QStringList files;
        QDirIterator it(logFolder(), {"*.gpx"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        files.sort();
        return files;
    }

    QTemporaryDir dir;
    std::optional<PrivateUserFolders> userFolders;
    std::optional<platform::ScopedProgramFolder> programFolder;
    platform::ScopedScriptedDialogs dialogs;
    std::unique_ptr<sim::SimBoards> sim;
    std::unique_ptr<boardlink::FrameLink> link;
    std::unique_ptr<TFNav> w;
    QDateTime now{QDate(2024, 5, 17), QTime(13, 45, 9), Qt::UTC};
};

TEST_F(GpxWindow, MenuAndStatusAtCreation)
{
    makeWindow();
    EXPECT_TRUE(item("GPXLog1")->isVisible());
    EXPECT_TRUE(QFileInfo(logFolder()).isDir());
    EXPECT_EQ(status(), "waiting");
    EXPECT_TRUE(item("MenuGPXEnabled")->isChecked());
    EXPECT_TRUE(item("MenuLogAnalogDebugvalues")->isChecked());
    EXPECT_FALSE(stopTimer()->isActive());
    // The raw log's entries stay hidden.
    EXPECT_FALSE(item("Logging1")->isVisible());
    for (QAction *a : {item("StartRawLog1"), item("StopRawLog1"), item("PlaybackRawLog1")})
        EXPECT_FALSE(a->isVisible());
    EXPECT_FALSE(item("Stoplogging1")->isEnabled());
    EXPECT_TRUE(dialogs.messages.empty());

    item("ViewLogdirectory1")->trigger();
    EXPECT_EQ(dialogs.openedUrls, QStringList{QUrl::fromLocalFile(logFolder()).toString()});
}

TEST_F(GpxWindow, WithoutTheUtilityLibraryThereIsNoGpxLog)
{
    QFile::remove(dir.filePath("librudovo.so"));
    makeWindow();
    EXPECT_FALSE(item("GPXLog1")->isVisible());
    record(true);
    EXPECT_TRUE(gpxFiles().isEmpty());
    EXPECT_EQ(status(), "waiting");
}

TEST_F(GpxWindow, ALogFolderThatCannotBeMadeIsReportedAtCreation)
{
    QFile blocker(logFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    makeWindow();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Could not create GPX_LOG directory!");
    EXPECT_EQ(dialogs.messages[0].caption, "ERROR");
    EXPECT_EQ(dialogs.messages[0].icon, platform::MsgIcon::Error);

    // Recording there fails once per flight, with "ERROR" on the label; the
    // box comes once the record's handler has returned.
    record(true);
    record(true);
    record(true);
    EXPECT_EQ(status(), "ERROR");
    EXPECT_EQ(dialogs.messages.size(), 1u);
    ASSERT_TRUE(waitUntil([&] { return dialogs.messages.size() >= 2; }, 20000));
    ASSERT_EQ(dialogs.messages.size(), 2u);
    // The file and the system's reason, under no internal name.
    EXPECT_EQ(dialogs.messages[1].caption, "ERROR");
    EXPECT_TRUE(dialogs.messages[1].text.contains(fileAt("13_45_09"))) << dialogs.messages[1].text.toStdString();
    EXPECT_TRUE(dialogs.messages[1].text.contains(QString::fromLocal8Bit(std::strerror(ENOTDIR))));
    EXPECT_FALSE(w->GpxLog().Logger().GpxLogging);
}

TEST_F(GpxWindow, FlagDroppingAndRisingEndsTheFileThreeSecondsAfterTheFirstDrop)
{
    makeWindow();
    record(true);
    EXPECT_EQ(status(), "logging... 1");
    record(false);
    ASSERT_TRUE(stopTimer()->isActive());
    const int timer = stopTimer()->timerId();
    record(true);
    record(false);
    // The timer was enabled already: it runs on, not from the second drop.
    EXPECT_EQ(stopTimer()->timerId(), timer);
    EXPECT_TRUE(recording(fileAt("13_45_09")));
    ASSERT_TRUE(waitUntil([&] { return closedFile(fileAt("13_45_09")); }, 20000));
    EXPECT_EQ(status(), "stopped");
    EXPECT_EQ(readLog(fileAt("13_45_09")).count("<trkpt "), 4);
    record(true);
    EXPECT_TRUE(QFile::exists(fileAt("13_45_13")));
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(GpxWindow, StopLoggingInFlightAndTheMenuItems)
{
    makeWindow();
    record(true);
    item("Stop1")->trigger();
    EXPECT_EQ(status(), "stopped");
    EXPECT_TRUE(closedFile(fileAt("13_45_09")));
    // The same flight's records start nothing; the next flight does.
    record(true);
    record(true);
    EXPECT_FALSE(w->GpxLog().Logger().GpxLogging);
    EXPECT_EQ(gpxFiles().size(), 1);
    EXPECT_EQ(status(), "stopped");
    record(false);
    record(true);
    ASSERT_TRUE(recording(fileAt("13_45_13")));
    EXPECT_FALSE(stopTimer()->isActive());

    // "Logging Enabled" off: the file ends, records add nothing.
    item("MenuGPXEnabled")->trigger();
    EXPECT_EQ(status(), "OFF");
    EXPECT_TRUE(closedFile(fileAt("13_45_13")));
    record(true);
    EXPECT_EQ(gpxFiles().size(), 2);
    item("MenuGPXEnabled")->trigger();
    EXPECT_EQ(status(), "ON");

    // By hand, twice in one second: two files; closing the window ends the second.
    item("Start1")->trigger();
    EXPECT_EQ(status(), "logging...");
    item("Start1")->trigger();
    EXPECT_TRUE(closedFile(fileAt("13_45_15")));
    w->close();
    EXPECT_TRUE(closedFile(fileAt("13_45_15_2")));
    EXPECT_FALSE(w->GpxLog().Logger().GpxLogging);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(GpxWindow, RawLogKeepsEveryPacketAndPlaysALogBack)
{
    makeWindow();
    const QString logPath = dir.filePath("flight.log");
    dialogs.saveNames.push_back(dir.filePath("flight"));
    clickQueued("Startlogging1");
    EXPECT_EQ(item("Startlogging1")->text(), "Logging data...");
    EXPECT_FALSE(item("Startlogging1")->isEnabled());
    EXPECT_TRUE(item("Stoplogging1")->isEnabled());
    const QByteArray good = packetText('C', 1, QByteArray(3, '\x01'));
    QByteArray bad = good;
    bad[bad.size() - 1] = char(bad[bad.size() - 1] + 1);
    link->ComDataPacket1Packet(good);
    link->ComDataPacket1Packet(bad);   // logged before the checksum test
    clickQueued("Stoplogging1");
    EXPECT_EQ(item("Startlogging1")->text(), "Start logging...");
    EXPECT_FALSE(item("Stoplogging1")->isEnabled());
    EXPECT_EQ(readLog(logPath), good + "\r" + bad + "\r");

    // Playback: lines in file order reach the receiver (and an open raw log);
    // a line past the splitter's limit is dropped.
    std::vector<int> seen;
    boardlink::FrameSubscription s =
        link->Subscribe({'C'}, [&](boardlink::FramePayload p) { seen.push_back(p.size > 0 ? p[0] : -1); });
    QFile playback(dir.filePath("play.log"));
    ASSERT_TRUE(playback.open(QIODevice::WriteOnly));
    playback.write(packetText('C', 1, QByteArray(3, '\x01')) + "\r");
    playback.write(QByteArray("cO") + QByteArray(10000, '=') + "\r\n");
    playback.write(packetText('C', 1, QByteArray(3, '\x02')) + "\n");
    playback.write(packetText('C', 1, QByteArray(3, '\x03')));
    playback.close();
    dialogs.saveNames.push_back(dir.filePath("again.log"));
    clickQueued("Startlogging1");
    dialogs.openNames.push_back(playback.fileName());
    clickQueued("Playback1");
    EXPECT_FALSE(item("Playback1")->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return item("Playback1")->isEnabled(); }, 20000));
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    clickQueued("Stoplogging1");
    EXPECT_EQ(readLog(dir.filePath("again.log")).count('\r'), 3);
    EXPECT_TRUE(dialogs.messages.empty());
}


// The raw log being written, played back: each line played is logged again
// at its end. The playback plays the file as it was when it began and ends,
// never reading its own lines again (which would fill the disk).
TEST_F(GpxWindow, PlayingBackTheRawLogBeingWrittenEnds)
{
    makeWindow();
    const QString logPath = dir.filePath("flight.log");
    dialogs.saveNames.push_back(logPath);
    clickQueued("Startlogging1");
    // More than the playback reads ahead of the lines it hands on.
    constexpr int kLines = 200000;
    for (int i = 0; i < kLines; ++i)
        link->ComDataPacket1Packet(packetText('C', 1, QByteArray::number(i)));
    int seen = 0;
    boardlink::FrameSubscription s = link->Subscribe({'C'}, [&](boardlink::FramePayload) { ++seen; });
    dialogs.openNames.push_back(logPath);
    clickQueued("Playback1");
    EXPECT_TRUE(waitUntil([&] { return item("Playback1")->isEnabled() || seen > kLines; }, 120000));
    w->close();   // ends a playback that did not end
    EXPECT_EQ(seen, kLines);
    clickQueued("Stoplogging1");
    EXPECT_EQ(readLog(logPath).count('\r'), 2 * kLines);
}
TEST_F(GpxWindow, ARawLogThatCannotBeWrittenStopsAndSaysWhy)
{
    if (!QFileInfo::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    makeWindow();
    // A log that opens but takes nothing, as on a full disk.
    const QString full = dir.filePath("full.log");
    ASSERT_TRUE(QFile::link("/dev/full", full));
    dialogs.saveNames.push_back(full);
    clickQueued("Startlogging1");
    ASSERT_FALSE(item("Startlogging1")->isEnabled());
    link->ComDataPacket1Packet(packetText('C', 1, QByteArray(3, '\x01')));
    link->ComDataPacket1Packet(packetText('C', 1, QByteArray(3, '\x02')));
    ASSERT_TRUE(waitUntil([&] { return !dialogs.messages.empty(); }, 20000));
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, "ERROR");
    EXPECT_TRUE(dialogs.messages[0].text.contains(full));
    EXPECT_TRUE(dialogs.messages[0].text.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))));
    EXPECT_EQ(item("Startlogging1")->text(), "Start logging...");
    EXPECT_TRUE(item("Startlogging1")->isEnabled());
    EXPECT_FALSE(item("Stoplogging1")->isEnabled());
}

// Runs `open` on this thread; should it still wait after the bound, a
// writer of `fifo` comes and goes to free it. True when it had to.
bool NeededAWriter(const QString &fifo, const std::function<void()> &open)
{
    std::mutex m;
    std::condition_variable cv;
    bool done = false, freed = false;
    std::thread watch([&] {
        std::unique_lock lock(m);
        if (cv.wait_for(lock, std::chrono::seconds(30), [&] { return done; }))
            return;
        freed = true;
        const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    });
    open();
    {
        std::lock_guard lock(m);
        done = true;
    }
    cv.notify_one();
    watch.join();
    return freed;
}

TEST_F(GpxWindow, PlaybackRefusesWhatIsNoRegularFileAtOnce)
{
    makeWindow();
    std::vector<int> seen;
    boardlink::FrameSubscription s = link->Subscribe({'C'}, [&](boardlink::FramePayload) { seen.push_back(1); });
    const QStringList paths = NoRegularFiles(dir, QStringLiteral("play.log"));
    ASSERT_EQ(paths.size(), 3);
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        dialogs.messages.clear();
        dialogs.openNames.push_back(path);
        EXPECT_FALSE(NeededAWriter(paths[0], [&] {
            clickQueued("Playback1");
            EXPECT_TRUE(waitUntil([&] { return !dialogs.messages.empty(); }, 60000));
        }));
        QCoreApplication::sendPostedEvents();
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_TRUE(dialogs.messages[0].text.contains(path));
        EXPECT_TRUE(dialogs.messages[0].text.contains("Not a regular file"));
    }
    EXPECT_TRUE(seen.empty());
}

// A large log plays beside the window: the event loop has its turns while
// the lines go on, every line arrives once and in order, and closing the map
// ends the playback there.
TEST_F(GpxWindow, ALargeLogPlaysBesideTheWindowAndEndsWithTheMap)
{
    makeWindow();
    // Far more than one slice of the event loop hands on, on any machine.
    constexpr int kLines = 500000;
    const QString path = dir.filePath("large.log");
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        for (int i = 0; i < kLines; ++i)
            out.write(packetText('C', 1, QByteArray::number(i)) + "\r");
    }
    std::vector<int> seen;
    seen.reserve(kLines);
    boardlink::FrameSubscription s = link->Subscribe({'C'}, [&](boardlink::FramePayload p) {
        seen.push_back(QByteArray(reinterpret_cast<const char *>(p.data), int(p.size)).toInt());
    });
    for (const bool closeMidway : {false, true}) {
        SCOPED_TRACE(closeMidway ? "closed midway" : "played whole");
        seen.clear();
        if (!w->isVisible())
            w->show();
        dialogs.openNames.push_back(path);
        clickQueued("Playback1");
        ASSERT_TRUE(waitUntil([&] { return !seen.empty(); }, 60000));
        EXPECT_LT(seen.size(), size_t(kLines)) << "the window waited for the whole log";
        if (closeMidway) {
            w->close();
            const size_t at = seen.size();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            EXPECT_EQ(seen.size(), at);
            EXPECT_TRUE(item("Playback1")->isEnabled());
        } else {
            ASSERT_TRUE(waitUntil([&] { return item("Playback1")->isEnabled(); }, 120000));
            ASSERT_EQ(seen.size(), size_t(kLines));
        }
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        EXPECT_TRUE(std::adjacent_find(seen.begin(), seen.end()) == seen.end());
        EXPECT_EQ(seen.empty() ? -1 : seen.front(), 0);
    }
    EXPECT_TRUE(dialogs.messages.empty());
}

// A wrong file that holds no line end after its first line (a disk image's
// zeros): closing the map ends its playback at once, not once the reading
// thread has gone through the whole file (hours for this one).
TEST_F(GpxWindow, ClosingTheMapEndsThePlaybackOfAFileWithoutLineEndsAtOnce)
{
    makeWindow();
    const QString path = dir.filePath("image.log");
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(packetText('C', 1, "1") + "\r");
        // Sparse: no room taken on the disk.
        if (!out.resize(qint64(1) << 40))
            GTEST_SKIP() << "no terabyte file here: " << out.errorString().toStdString();
    }
    int seen = 0;
    boardlink::FrameSubscription s = link->Subscribe({'C'}, [&](boardlink::FramePayload) { ++seen; });
    dialogs.openNames.push_back(path);
    clickQueued("Playback1");
    // The first line was handed on: the reading thread is in the zeros.
    ASSERT_TRUE(waitUntil([&] { return seen == 1; }, 60000));
    w->close();
    EXPECT_TRUE(item("Playback1")->isEnabled());
    EXPECT_EQ(seen, 1);
}

TEST_F(GpxWindow, SimulatedFlightOnAPseudoTerminalBecomesAClosedFile)
{
    FakeLinkEnvironment env;
    ASSERT_NO_FATAL_FAILURE(flyOnSimBoards(env));
    requestOsd();
    ASSERT_TRUE(waitUntil([&] { return w->GpxLog().Logger().GpxPointCounter >= 3; }, 20000));
    const QStringList files = gpxFiles();
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(recording(files[0]));
    // Mid-flight the file on disk is a whole track already.
    const QString xmllint = QStandardPaths::findExecutable("xmllint");
    if (!xmllint.isEmpty()) {
        EXPECT_EQ(QProcess::execute(xmllint, {"--noout", files[0]}), 0);
    }

    // The aircraft lands: the first record without the flag arms the timer,
    // which ends the file.
    sim->Osd.SetStartFlag(false);
    QElapsedTimer sinceRequest;
    sinceRequest.start();
    ASSERT_TRUE(waitUntil([&] {
        // The board streams for a few seconds per request.
        if (sinceRequest.elapsed() > 1000) {
            requestOsd();
            sinceRequest.restart();
        }
        return stopTimer()->isActive();
    }, 20000));
    EXPECT_TRUE(recording(files[0]));
    ASSERT_TRUE(waitUntil([&] { return closedFile(files[0]); }, 20000));
    EXPECT_EQ(status(), "stopped");

    const QString gpsbabel = QStandardPaths::findExecutable("gpsbabel");
    if (gpsbabel.isEmpty())
        GTEST_SKIP() << "gpsbabel is not installed: scripts/deps.sh installs it";
    QProcess babel;
    babel.start(gpsbabel, {"-t", "-i", "gpx", "-f", files[0], "-o", "unicsv", "-F", "-"});
    ASSERT_TRUE(babel.waitForFinished(60000));
    EXPECT_EQ(babel.exitCode(), 0) << babel.readAllStandardError().toStdString();
    EXPECT_GE(babel.readAllStandardOutput().trimmed().split('\n').size(), 4);
}

TEST_F(GpxWindow, AFailingLogInFlightKeepsTheMapLiveWhileItsBoxIsOpenAndTheNextFlightAddsNoBox)
{
    FakeLinkEnvironment env;
    ASSERT_NO_FATAL_FAILURE(flyOnSimBoards(env));
    QElapsedTimer sinceRequest;
    sinceRequest.start();
    // The board streams for a few seconds per request, as the hub asks on.
    auto keepStreaming = [&] {
        if (sinceRequest.elapsed() > 1000) {
            requestOsd();
            sinceRequest.restart();
        }
    };
    requestOsd();
    ASSERT_TRUE(waitUntil([&] { keepStreaming(); return w->GpxLog().Logger().GpxPointCounter >= 2; }, 20000));
    ASSERT_EQ(gpxFiles().size(), 1);

    // The log's folder takes no more writes, in flight.
    const QString folder = QFileInfo(logFolder()).canonicalFilePath();
    ArmWriteFault(QFile::encodeName(folder).constData(), WriteFaultWrite, 0);
    struct Disarm {
        ~Disarm() { DisarmWriteFault(); }
    } disarm;
    auto *capacity = Named<QLabel>(w.get(), "LCapacity");

    QStringList seenWhileOpen;
    bool secondFailed = false;
    AnsweredBoxes boxes;
    QElapsedTimer open;
    QString firstFlight;
    boxes.whileOpen = [&] {
        open.start();
        firstFlight = w->GpxLog().Logger().Writer.Path();
        // The next flight: the flag drops and rises while the box is open.
        sim->Osd.SetStartFlag(false);
    };
    boxes.clickWhen = [&] {
        keepStreaming();
        if (!seenWhileOpen.contains(capacity->text()))
            seenWhileOpen << capacity->text();
        // Records without the flag have come (those sent before the drop
        // among them): the aircraft takes off again.
        if (!sim->Osd.StartFlag() && seenWhileOpen.size() >= 4)
            sim->Osd.SetStartFlag(true);
        // The next flight's recording has begun and failed.
        secondFailed = secondFailed
            || (w->GpxLog().Logger().Writer.Path() != firstFlight && !w->GpxLog().Logger().GpxLogging
                && status() == "ERROR");
        // A map that stands still never gets there: then the box closes
        // after a while for the test to say so.
        return (secondFailed && seenWhileOpen.size() >= 6) || open.elapsed() > 20000;
    };
    ASSERT_TRUE(waitUntil([&] { keepStreaming(); return boxes.answered >= 1; }, 60000));
    // The used capacity went on counting while the box was open.
    EXPECT_GE(seenWhileOpen.size(), 6) << seenWhileOpen.join(", ").toStdString();
    EXPECT_TRUE(secondFailed);
    // The second failure came while the first one's box was open: no box of its own.
    ASSERT_TRUE(waitForQueuedCalls(5000));
    EXPECT_EQ(boxes.messages.size(), 1u);
    EXPECT_EQ(boxes.answered, 1);
    ASSERT_FALSE(boxes.messages.empty());
    EXPECT_TRUE(boxes.messages[0].text.startsWith("The GPX log could not be written"));
}

} // namespace
