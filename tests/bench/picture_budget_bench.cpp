// Peak memory and time of loading a map picture against the program's
// picture budget, beside the file's size: a process that loads nothing (the
// floor), a baseline JPEG and a progressive JPEG of the largest size whose
// count fits the budget, and the progressive JPEG of 11000 x 11000 pixels,
// which its count puts over it. Each load runs in a process of its own, so
// each peak is that load's alone. Prints each row with the peak above the
// floor against the budget, and against what the load holds: the budget's
// count for the picture (its pixels and what its decoder keeps) and the
// file's bytes, which the picture keeps beside it under a limit of their own
// (goal: near 1 for a picture that loads; a refused one holds its file only).
//
//   picture_budget_bench            makes the files with cjpeg, loads each
//   picture_budget_bench --load F   one load ("-": none); prints its figures
#include "common/mappicture/JpegLayout.h"
#include "common/mappicture/MapPicture.h"

#include "ChildFigures.h"
#include "ResidentMemory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr double kMb = 1024.0 * 1024.0;

int loadOne(const QString &path)
{
    QElapsedTimer clock;
    clock.start();
    const char *verdict = "none";
    if (path != QLatin1String("-")) {
        QString error;
        verdict = nav::LoadPictureFile(path, &error) ? "loaded" : "refused";
    }
    std::printf("peak-kb %ld ms %lld verdict %s\n", PeakResidentKb(), clock.elapsed(), verdict);
    return 0;
}

// A picture of `side` x `side` pixels streamed into cjpeg row by row: the
// bench holds no picture itself. A pattern of some detail, as a map has.
bool writeJpeg(const QString &path, int side, bool progressive)
{
    QStringList options{QStringLiteral("-quality"), QStringLiteral("85"), QStringLiteral("-outfile"), path};
    if (progressive)
        options.prepend(QStringLiteral("-progressive"));
    QProcess cjpeg;
    cjpeg.start(QStringLiteral("cjpeg"), options);
    if (!cjpeg.waitForStarted())
        return false;
    cjpeg.write(QByteArray("P6\n") + QByteArray::number(side) + ' ' + QByteArray::number(side) + "\n255\n");
    QByteArray row(qsizetype(side) * 3, Qt::Uninitialized);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            row[qsizetype(x) * 3] = char((x * 7) ^ (y * 3));
            row[qsizetype(x) * 3 + 1] = char(x + y);
            row[qsizetype(x) * 3 + 2] = char((x / 64 + y / 64) * 40);
        }
        cjpeg.write(row);
        while (cjpeg.bytesToWrite() > (4 << 20))
            if (!cjpeg.waitForBytesWritten(-1))
                return false;
    }
    cjpeg.closeWriteChannel();
    return cjpeg.waitForFinished(-1) && cjpeg.exitStatus() == QProcess::NormalExit && cjpeg.exitCode() == 0;
}

struct Figures {
    long peakKb = -1;
    long long ms = -1;
    QByteArray verdict = "failed";
};

Figures measure(const QString &program, const QString &file)
{
    const QMap<QByteArray, QByteArray> figures = ChildFigures(program, {QStringLiteral("--load"), file});
    Figures f;
    f.peakKb = figures.value("peak-kb", "-1").toLong();
    f.ms = figures.value("ms", "-1").toLongLong();
    f.verdict = figures.value("verdict", "failed");
    return f;
}

// What the budget counts for a picture: its pixels at four bytes and what
// its decoder keeps beside them.
qint64 counted(const QString &path, int side)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const std::optional<qint64> decoder = nav::JpegWholeImageBytes(f.readAll());
    return decoder ? qint64(side) * side * 4 + *decoder : -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args[0] == QLatin1String("--load"))
        return loadOne(args[1]);

    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString self = app.applicationFilePath();
    const double budgetMb = nav::PictureBudgetBytes() / kMb;
    std::printf("picture budget %.0f MB\n", budgetMb);
    std::printf("%-28s %9s %11s %9s %8s %8s %10s %10s\n", "load", "file MB", "counted MB", "peak MB", "ms",
                "verdict", "to budget", "to held");
    const Figures floor = measure(self, QStringLiteral("-"));
    std::printf("%-28s %9.1f %11.1f %9.1f %8lld %8s\n", "nothing (floor)", 0.0, 0.0, floor.peakKb / 1024.0, floor.ms,
                floor.verdict.constData());

    // 8700 x 8700: 289 MB of picture, and 217 MB of coefficients when
    // progressive (4:2:0), 505 MB in all; 11000 x 11000: 462 MB and 346 MB.
    const struct {
        const char *name;
        int side;
        bool progressive;
    } loads[] = {
        {"baseline 8700 x 8700", 8700, false},
        {"progressive 8700 x 8700", 8700, true},
        {"progressive 11000 x 11000", 11000, true},
    };
    for (const auto &l : loads) {
        const QString path = dir.filePath(QStringLiteral("picture.jpg"));
        if (!writeJpeg(path, l.side, l.progressive)) {
            std::fprintf(stderr, "cjpeg could not write %s (libjpeg-turbo-progs)\n", l.name);
            return 1;
        }
        const double fileMb = QFileInfo(path).size() / kMb;
        const double countMb = counted(path, l.side) / kMb;
        const Figures f = measure(self, path);
        const double aboveMb = (f.peakKb - floor.peakKb) / 1024.0;
        const double heldMb = (f.verdict == "loaded" ? countMb : 0) + fileMb;
        std::printf("%-28s %9.1f %11.1f %9.1f %8lld %8s %10.2f %10.2f\n", l.name, fileMb, countMb, f.peakKb / 1024.0,
                    f.ms, f.verdict.constData(), aboveMb / budgetMb, aboveMb / heldMb);
        QFile::remove(path);
    }
    return 0;
}
