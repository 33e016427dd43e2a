// Memory-card throughput over a serial line paced at 1,000,000 baud (11 bits
// a byte): a file downloaded and uploaded through the FTP server by curl,
// beside a client that asks the simulated WayBoard for the same blocks
// directly, one request as soon as the last answer is in.
//
// Prints for each: file bytes / (line capacity x time).
// Usage: card_bench [KiB]   (default 1024)
#include "missions/model/CardServer.h"
#include "../support/FakeLinkEnvironment.h"
#include "CardOnSim.h"

#include "link/protocol/FrameLink.h"

#include "SimBoards.h"
#include "../support/WaitUntil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

constexpr int kBaud = 1000000;
constexpr double kLineBytesPerSecond = kBaud / 11.0;

double ratio(qint64 bytes, qint64 ms) { return ms > 0 ? bytes / (kLineBytesPerSecond * ms / 1000.0) : 0; }

// The direct client: one request of `next` after each answer 'F', until it returns an empty one.
qint64 direct(boardlink::FrameLink &link, const std::function<QByteArray(boardlink::FramePayload)> &next)
{
    bool done = false;
    QElapsedTimer t;
    auto sub = link.Subscribe({'F'}, [&](boardlink::FramePayload p, std::uint8_t) {
        const QByteArray request = next(p);
        if (request.isEmpty())
            done = true;
        else
            link.SendFrame('f', boardlink::WayBoard, request);
    });
    t.start();
    link.SendFrame('f', boardlink::WayBoard, next(boardlink::FramePayload{}));
    if (!waitUntil([&] { return done; }, 600000))
        std::fprintf(stderr, "direct client: no end\n");
    return t.elapsed();
}

qint64 runCurl(const QStringList &args)
{
    QProcess curl;
    QElapsedTimer t;
    t.start();
    curl.start(QStringLiteral("curl"), QStringList{"-s", "-S", "--user", "user:pw"} + args);
    waitUntil([&] { return curl.state() == QProcess::NotRunning; }, 600000);
    if (curl.exitCode() != 0)
        std::fprintf(stderr, "curl: %s\n", curl.readAllStandardError().constData());
    return t.elapsed();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int size = (argc > 1 ? std::atoi(argv[1]) : 1024) * 1024;
    QTemporaryDir dir;
    sim::SimBoards sim(dir.filePath("tty"));
    if (!sim.Start())
        return 1;
    sim.Pty.SetPacing(int(kLineBytesPerSecond));
    const QByteArray file = bench::RandomBytes(size, 7);
    sim.Card.AddFile("/BIG.BIN", file);

    FakeLinkEnvironment env;
    boardlink::FrameLink link(&env);
    if (!bench::OpenLinkOn(sim, env, link, kBaud))
        return 1;

    // Direct download: open, then one block after the other.
    std::uint8_t block = 1;
    std::uint32_t offset = 0;
    const qint64 directDown = direct(link, [&](boardlink::FramePayload p) {
        if (p.size == 0)
            return missions::OpenReadRequest(0, "BIG.BIN");
        if (p[0] == missions::ReadBlock)
            offset += std::uint32_t(p[2] | (p[3] << 8));
        if (offset >= std::uint32_t(size))
            return QByteArray();
        return missions::ReadBlockRequest(block++, offset);
    });
    // Direct upload: open for writing, then blocks of the board's size.
    int at = 0;
    const qint64 directUp = direct(link, [&](boardlink::FramePayload p) {
        if (p.size == 0)
            return missions::OpenWriteRequest(0xFFFFFFFFu, "DIRECT.BIN");
        if (at >= size)
            return QByteArray();
        const int n = std::min(sim.Card.WriteBlockSize, size - at);
        const QByteArray request = missions::WriteBlockRequest(reinterpret_cast<const std::uint8_t *>(file.constData()) + at, std::uint16_t(n));
        at += n;
        return request;
    });

    missions::CardServer server;
    server.Card.Link = &link;
    auto replies = link.Subscribe({'F'}, [&](boardlink::FramePayload p, std::uint8_t) { server.Card.HandleFileReply(p); });
    server.FtpServer1.Port = 0;
    server.StartServer();
    const QString base = QStringLiteral("ftp://127.0.0.1:%1/").arg(server.FtpServer1.ListeningPort());
    const qint64 ftpDown = runCurl({base + "BIG.BIN", "-o", dir.filePath("down.bin")});
    QFile::copy(dir.filePath("down.bin"), dir.filePath("up.bin"));
    const qint64 ftpUp = runCurl({"-T", dir.filePath("up.bin"), base + "UP.BIN"});
    QFile down(dir.filePath("down.bin"));
    const bool exact = down.open(QIODevice::ReadOnly) && down.readAll() == file && sim.Card.Files["/UP.BIN"] == file
                       && sim.Card.Files["/DIRECT.BIN"] == file;

    std::printf("%d bytes at %d baud (%.0f bytes/s)%s\n", size, kBaud, kLineBytesPerSecond, exact ? "" : "  FILES DIFFER");
    std::printf("download: direct %.2f  ftp %.2f  (%lld / %lld ms, ftp/direct time %.2f)\n", ratio(size, directDown),
                ratio(size, ftpDown), (long long)directDown, (long long)ftpDown, double(ftpDown) / std::max<qint64>(directDown, 1));
    std::printf("upload:   direct %.2f  ftp %.2f  (%lld / %lld ms, ftp/direct time %.2f)\n", ratio(size, directUp),
                ratio(size, ftpUp), (long long)directUp, (long long)ftpUp, double(ftpUp) / std::max<qint64>(directUp, 1));
    return exact ? 0 : 2;
}
