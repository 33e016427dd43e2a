// Peak memory of reading a mission file: a file of a million points beside
// the floors, a file of the 201 points a mission holds and a process that
// reads nothing. Each read runs in a process of its own, so each peak is that
// read's alone. Prints each peak and the million-point read's ratios to them
// (goal: the million-point read needs no more than the 201-point read, a
// ratio near 1).
//
//   mission_file_bench [points ...]     files of these sizes (default 201 1000000)
//   mission_file_bench --read FILE      one read ("-": none); prints its figures
#include "missions/model/MissionFiles.h"

#include "ResidentMemory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <map>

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

struct Figures {
    long peakKb = -1;
    long long ms = -1;
    long kept = -1;
};

Figures measure(const QString &program, const QString &file)
{
    QProcess p;
    p.start(program, {QStringLiteral("--read"), file});
    Figures f;
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return f;
    const QList<QByteArray> w = p.readAllStandardOutput().simplified().split(' ');
    for (int i = 0; i + 1 < w.size(); i += 2) {
        if (w[i] == "peak-kb")
            f.peakKb = w[i + 1].toLong();
        else if (w[i] == "ms")
            f.ms = w[i + 1].toLongLong();
        else if (w[i] == "kept")
            f.kept = w[i + 1].toLong();
    }
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args[0] == QLatin1String("--read"))
        return readOne(args[1]);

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
    return 0;
}
