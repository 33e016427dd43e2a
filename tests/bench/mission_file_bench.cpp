// Peak memory of reading a mission file: a file of a million points beside
// the floors, a file of the 201 points a mission holds and a process that
// reads nothing. Each read runs in a process of its own, so each peak is that
// read's alone. Prints each peak and the million-point read's ratios to them
// (goal: the million-point read needs no more than the 201-point read, a
// ratio near 1).
// Then the files no reader may hold whole, each beside a small file of its
// kind: a mission file of one 2 GB line (sparse, zeros without a line break)
// and one whose points follow a million other sections; a firmware file of
// 100 MB of blank lines (goal for each: a ratio to the small file near 1).
//
//   mission_file_bench [points ...]     files of these sizes (default 201 1000000)
//   mission_file_bench --read FILE      one read ("-": none); prints its figures
//   mission_file_bench --read-hex FILE  one firmware-file read; prints its figures
#include "link/flash/HexFile.h"
#include "missions/model/MissionFiles.h"

#include "ChildFigures.h"
#include "ResidentMemory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

namespace {

// A file as the list writes it: every key of every point, CR LF lines.
bool writeMission(const QString &path, int points)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray text = "[General]\r\nFileVersion=4\r\nNumberOfWaypoints=" + QByteArray::number(points) + "\r\nMapfile=map.jpg\r\n";
    for (int n = 1; n <= points; ++n) {
        const QByteArray step = QByteArray::number(n % 10000);
        text += "\r\n[Point" + QByteArray::number(n) + "]\r\nLatitude=52.51" + step + "\r\nLongitude=13.40" + step
                + "\r\nRadius=20\r\nAltitude=15\r\nClimbRate=0\r\nDelayTime=5\r\nWP_Event_Channel_Value=30\r\n"
                  "Heading=-100\r\nSpeed=30\r\nCAM-Nick=-120\r\nType=1\r\nPrefix=P\r\nAutoTrigger=0\r\n";
        if (text.size() > (1 << 20)) {
            if (f.write(text) != text.size())
                return false;
            text.clear();
        }
    }
    return f.write(text) == text.size();
}

// A mission file whose one point follows `others` sections nobody looks for.
bool writeBuried(const QString &path, int others)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray text = "[General]\r\nFileVersion=4\r\nNumberOfWaypoints=1\r\n";
    for (int n = 1; n <= others; ++n) {
        text += "[Other" + QByteArray::number(n) + "]\r\nA=1\r\n";
        if (text.size() > (1 << 20)) {
            if (f.write(text) != text.size())
                return false;
            text.clear();
        }
    }
    text += "[Point1]\r\nLatitude=52.5\r\nLongitude=13.4\r\n";
    return f.write(text) == text.size();
}

// `size` bytes of zeros without a line break, as a sparse file: no disk used.
bool writeLongLine(const QString &path, qint64 size)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.resize(size);
}

// A firmware file: one data record, `blankBytes` of blank lines, the
// end-of-file record.
bool writeBlankHex(const QString &path, qint64 blankBytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(":0100000055AA\r\n") < 0)
        return false;
    const QByteArray blank(1 << 20, '\n');
    for (qint64 left = blankBytes; left > 0; left -= blank.size())
        if (f.write(blank.constData(), std::min<qint64>(left, blank.size())) < 0)
            return false;
    return f.write(":00000001FF\r\n") > 0;
}

int readHex(const QString &path)
{
    QElapsedTimer clock;
    clock.start();
    std::vector<std::uint8_t> image(boardlink::kFlashImageSize);
    std::uint32_t size = 0;
    const bool ok = boardlink::ReadHexFile(path, image.data(), boardlink::kFlashImageSize, size, boardlink::HexReport{});
    std::printf("peak-kb %ld ms %lld kept %ld\n", PeakResidentKb(), clock.elapsed(), ok ? long(size) : -1L);
    return 0;
}

int readOne(const QString &path)
{
    QElapsedTimer clock;
    clock.start();
    std::size_t kept = 0;
    if (path != QLatin1String("-"))
        kept = missions::ReadWpl(path).points.size();
    std::printf("peak-kb %ld ms %lld kept %zu\n", PeakResidentKb(), clock.elapsed(), kept);
    return 0;
}

using Figures = ReadFigures;

Figures measure(const QString &program, const QString &file, const QString &how = QStringLiteral("--read"))
{
    return ChildReadFigures(program, {how, file});
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args[0] == QLatin1String("--read"))
        return readOne(args[1]);
    if (args.size() == 2 && args[0] == QLatin1String("--read-hex"))
        return readHex(args[1]);

    QList<int> sizes;
    for (const QString &a : args)
        sizes << a.toInt();
    if (sizes.isEmpty())
        sizes = {201, 1000000};
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString self = app.applicationFilePath();

    std::printf("%-22s %10s %10s %8s %6s\n", "read", "file MB", "peak MB", "ms", "kept");
    auto row = [](const char *name, double fileMb, const Figures &f) {
        std::printf("%-22s %10.1f %10.1f %8lld %6ld\n", name, fileMb, f.peakKb / 1024.0, f.ms, f.kept);
    };
    const Figures floor = measure(self, QStringLiteral("-"));
    row("nothing (floor)", 0, floor);
    std::map<int, Figures> read;
    for (int points : sizes) {
        const QString path = dir.filePath(QStringLiteral("m%1.wpl").arg(points));
        if (!writeMission(path, points))
            return 1;
        read[points] = measure(self, path);
        const QByteArray name = QByteArray::number(points) + " points";
        row(name.constData(), QFileInfo(path).size() / 1048576.0, read[points]);
        QFile::remove(path);
    }
    const auto largest = read.rbegin();
    const auto smallest = read.begin();
    if (largest->second.peakKb > 0 && smallest->second.peakKb > 0 && floor.peakKb > 0)
        std::printf("mission file peak: %d points %.1f MB, %d points %.1f MB, floor %.1f MB; "
                    "ratio to %d points %.2f, to floor %.2f\n",
                    largest->first, largest->second.peakKb / 1024.0, smallest->first, smallest->second.peakKb / 1024.0,
                    floor.peakKb / 1024.0, smallest->first, double(largest->second.peakKb) / smallest->second.peakKb,
                    double(largest->second.peakKb) / floor.peakKb);

    // The files no reader may hold whole, each beside a small file of its kind.
    struct Large {
        const char *name;
        const char *how;
        std::function<bool(const QString &)> write;
    };
    const QString smallHex = dir.filePath(QStringLiteral("small.hex"));
    if (!writeBlankHex(smallHex, 0))
        return 1;
    const Figures hexFloor = measure(self, smallHex, QStringLiteral("--read-hex"));
    row("firmware, no blank", QFileInfo(smallHex).size() / 1048576.0, hexFloor);
    const Figures &wplFloor = smallest->second;
    const std::vector<Large> large = {
        {"mission, one 2 GB line", "--read", [](const QString &p) { return writeLongLine(p, qint64(2) << 30); }},
        {"mission, 1e6 sections", "--read", [](const QString &p) { return writeBuried(p, 1000000); }},
        {"firmware, 100 MB blank", "--read-hex", [](const QString &p) { return writeBlankHex(p, 100 << 20); }},
    };
    for (const Large &l : large) {
        const QString path = dir.filePath(QStringLiteral("large"));
        if (!l.write(path))
            return 1;
        const Figures f = measure(self, path, QLatin1String(l.how));
        row(l.name, QFileInfo(path).size() / 1048576.0, f);
        QFile::remove(path);
        const Figures &small = QLatin1String(l.how) == QLatin1String("--read") ? wplFloor : hexFloor;
        if (f.peakKb > 0 && small.peakKb > 0 && floor.peakKb > 0)
            std::printf("%s peak: %.1f MB; ratio to the small file %.2f, to floor %.2f\n", l.name, f.peakKb / 1024.0,
                        double(f.peakKb) / small.peakKb, double(f.peakKb) / floor.peakKb);
    }
    return 0;
}
