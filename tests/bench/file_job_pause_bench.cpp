// The window's longest pause while a file job of the map or the FTP window
// runs, probed every millisecond on the window's event loop:
// - the map's raw-log playback ("Playback...", the open dialog answered at
//   once) of a log of OSD records (200,000 lines unless a count is given),
//   from the click to the last record shown on the shown map;
// - the FTP browser's download of a file (4 MiB unless a size in KiB is
//   given) from the simulated WayBoard's card, through the FTP window's own
//   server over a pseudo-terminal, to the file in its place, while the
//   target folder syncs as a slow card does (each sync held kSlowSyncMs).
// Beside them the floor: the same idle event loop over as long a time, in
// the same run. Prints each longest pause, the floor's and their ratio; the
// goal is no pause above 100 ms.
//
//   file_job_pause_bench [lines] [KiB]   (QT_QPA_PLATFORM=offscreen when
//                                         empty; files under TMPDIR)
#include "link/protocol/FrameCodec.h"
#include "link/protocol/FrameLink.h"
#include "missions/model/CardServer.h"
#include "missions/model/FtpBrowserClient.h"
#include "navigation/model/OsdRecords.h"
#include "navigation/windows/UNav.h"
#include "platform/ProgramFolder.h"

#include "../support/PrivateUserFolders.h"
#include "../support/ScriptedDialogs.h"
#include "../support/WaitUntil.h"
#include "../support/WriteFaultInjection.h"
#include "CardOnSim.h"
#include "LoopPause.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>

namespace {

constexpr qint64 kGoalMs = 100;
// How long the target's sync is held: the tail of a large file going to a
// slow card.
constexpr int kSlowSyncMs = 1500;

// The packet text of one OSD record that moves the aircraft a little.
QByteArray osdLine(int i)
{
    QByteArray r(nav::kOsdSize, '\0');
    r[nav::osd::Version] = char(nav::kOsdVersion);
    const auto put32 = [&r](int at, std::int32_t v) {
        for (int b = 0; b < 4; ++b)
            r[at + b] = char(std::uint32_t(v) >> (8 * b));
    };
    put32(nav::osd::CurrentPosition + nav::osd::Lon, 110000000 + i * 10);
    put32(nav::osd::CurrentPosition + nav::osd::Lat, 480000000 + (i % 5000) * 10);
    r[nav::osd::CurrentPosition + nav::osd::Status] = 1;
    r[nav::osd::Sats] = 9;
    r[nav::osd::Heading] = char(i % 360);
    r[nav::osd::WB_Flags] = char(nav::osd::wb::GpsFix);
    const QByteArray frame = boardlink::BuildFrame('O', boardlink::WayBoard, r);
    return frame.mid(1, frame.size() - 4);
}

const char *verdict(const bench::Pause &p) { return p.longestMs <= kGoalMs ? "met" : "NOT met"; }

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int lines = argc >= 2 ? std::atoi(argv[1]) : 200000;
    const int size = (argc >= 3 ? std::atoi(argv[2]) : 4096) * 1024;
    QTemporaryDir dir;
    PrivateUserFolders folders(dir.path());
    platform::ScopedProgramFolder programFolder(dir.path());
    platform::ScopedScriptedDialogs dialogs;

    // Playback on the shown map.
    const QString log = dir.filePath(QStringLiteral("flight.log"));
    {
        QFile out(log);
        if (!out.open(QIODevice::WriteOnly))
            return 1;
        for (int i = 0; i < lines; ++i)
            out.write(osdLine(i) + '\r');
    }
    boardlink::FrameLink mapLink;
    TFNav map(nullptr, &mapLink);
    map.show();
    QCoreApplication::processEvents();
    int shown = 0;
    const boardlink::FrameSubscription records = mapLink.Subscribe(boardlink::kEveryPacketText, [&](boardlink::FramePayload) { ++shown; });
    dialogs.openNames.push_back(log);
    auto *playback = map.findChild<QAction *>(QStringLiteral("Playback1"));
    if (!playback)
        return 1;
    const bench::Pause played = bench::LongestPause([&] { playback->trigger(); }, [&] { return shown < lines && dialogs.messages.empty(); }, 0);
    const bool playedWhole = shown == lines && dialogs.messages.empty();

    // The FTP browser's download from the simulated card.
    sim::SimBoards sim(dir.filePath(QStringLiteral("tty")));
    if (!sim.Start())
        return 1;
    const QByteArray file = bench::RandomBytes(size, 7);
    sim.Card.AddFile("/BIG.BIN", file);
    FakeLinkEnvironment env;
    boardlink::FrameLink link(&env);
    if (!bench::OpenLinkOn(sim, env, link, 1000000))
        return 1;
    missions::CardServer server;
    server.Card.Link = &link;
    const boardlink::FrameSubscription replies =
        link.Subscribe({'F'}, [&](boardlink::FramePayload p, std::uint8_t) { server.Card.HandleFileReply(p); });
    server.FtpServer1.Port = 0;
    server.StartServer();
    missions::FtpBrowserClient client;
    client.Port = server.FtpServer1.ListeningPort();
    client.UserName = QStringLiteral("user");
    client.Password = QStringLiteral("pw");
    std::optional<int> end;
    QObject::connect(&client, &missions::FtpBrowserClient::RequestDone, [&](missions::FtpBrowserClient::Request, int error) { end = error; });
    for (bool (missions::FtpBrowserClient::*step)() : {&missions::FtpBrowserClient::Open, &missions::FtpBrowserClient::User,
                                                        &missions::FtpBrowserClient::Pass}) {
        end.reset();
        if (!(client.*step)() || !waitUntil([&] { return end.has_value(); }, 60000) || *end != 0) {
            std::printf("summary: the browser could not log in (%s)\n", qPrintable(client.ErrorMessage));
            return 1;
        }
    }
    QTemporaryDir card;
    const QString target = QDir(card.path()).filePath(QStringLiteral("big.bin"));
    client.HostFileName = QStringLiteral("BIG.BIN");
    client.LocalFileName = target;
    end.reset();
    ArmWriteFault(QFile::encodeName(card.path()).constData(), WriteFaultSlowFsync, kSlowSyncMs);
    const bench::Pause downloaded = bench::LongestPause([&] { client.Get(); }, [&] { return !end.has_value(); }, 0);
    DisarmWriteFault();
    QFile got(target);
    const bool downloadedWhole = end == 0 && got.open(QIODevice::ReadOnly) && got.readAll() == file;

    const bench::Pause floor = bench::LongestPause([] {}, [] { return false; }, std::max(played.spanMs, downloaded.spanMs));
    if (!playedWhole || !downloadedWhole) {
        std::printf("summary: a job failed (%d of %d records shown, the last box: %s; the download: %s)\n", shown, lines,
                    dialogs.messages.empty() ? "none" : qPrintable(dialogs.messages.back().text), qPrintable(client.ErrorMessage));
        return 1;
    }
    const double floorMs = std::max(0.001, floor.longestMs);
    std::printf("map and FTP file jobs, the window's longest event-loop pause: raw-log playback of %d OSD records %.1f ms over "
                "%lld ms (ratio to floor %.1f; goal <= %lld ms: %s), FTP download of %d KiB with a %d ms sync %.1f ms over "
                "%lld ms (ratio %.1f; goal: %s); floor (the idle loop) %.1f ms over %lld ms\n",
                lines, played.longestMs, played.spanMs, played.longestMs / floorMs, kGoalMs, verdict(played), size / 1024,
                kSlowSyncMs, downloaded.longestMs, downloaded.spanMs, downloaded.longestMs / floorMs, verdict(downloaded),
                floor.longestMs, floor.spanMs);
    return 0;
}
