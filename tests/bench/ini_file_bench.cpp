// Peak memory and time of reading the INI files of every kind (missions,
// parameters, mixers, the programmer's settings, any other INI file) beside
// each file's size. For each kind: a small file as the program writes it
// (the floor), the largest file the kind allows read whole, once of many
// empty sections and once of 60 KiB lines, its own content last; then the
// files over every limit: 10 million empty sections and 1 GiB of 60 KiB
// lines (goal: refused at once, by their size; a ratio to the small file
// near 1). Each read runs in a process of its own, so each peak is that
// read's alone; the large files are made once in a temporary folder.
//
//   ini_file_bench                       every kind and file
//   ini_file_bench --read KIND FILE      one read; prints its figures
#include "link/flash/IspCommand.h"
#include "missions/model/MissionFiles.h"
#include "platform/IniFile.h"
#include "settings/model/ParamEditorModel.h"
#include "settings/model/ValueTable.h"

#include "../support/ScriptedDialogs.h"
#include "ChildFigures.h"
#include "ResidentMemory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// A parameter file's load looks up this many keys.
constexpr int kLookups = 150;

std::unique_ptr<settings::ParamEditorModel> editor()
{
    auto model = std::make_unique<settings::ParamEditorModel>();
    model->FillShowLists();
    model->BuildFirstShowLists();
    return model;
}

// A kind of file: its limit, a small file as the program writes it, and its
// reader, which gives what it kept (-1: refused).
struct Kind {
    const char *name;
    qint64 limit;
    std::function<QByteArray(const QString &folder)> small;
    std::function<long(const QString &path)> read;
};

QByteArray fileText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray mission()
{
    QByteArray text = "[General]\r\nFileVersion=4\r\nNumberOfWaypoints=201\r\nMapfile=map.jpg\r\n";
    for (int n = 1; n <= missions::kMaxPoints; ++n)
        text += "\r\n[Point" + QByteArray::number(n) + "]\r\nLatitude=52.51" + QByteArray::number(n)
                + "\r\nLongitude=13.40" + QByteArray::number(n)
                + "\r\nRadius=20\r\nAltitude=15\r\nClimbRate=0\r\nDelayTime=5\r\nWP_Event_Channel_Value=30\r\n"
                  "Heading=-100\r\nSpeed=30\r\nCAM-Nick=-120\r\nType=1\r\nPrefix=P\r\nAutoTrigger=0\r\n";
    return text;
}

// Another INI file: 150 keys in five sections.
QByteArray otherIni()
{
    QByteArray text;
    for (int s = 0; s < 5; ++s) {
        text += "[Section" + QByteArray::number(s) + "]\r\n";
        for (int k = 0; k < kLookups / 5; ++k)
            text += "Key" + QByteArray::number(k) + '=' + QByteArray::number(k) + "\r\n";
    }
    return text;
}

const std::vector<Kind> &kinds()
{
    static const std::vector<Kind> all = {
        {"mission", missions::kMaxWplFileBytes, [](const QString &) { return mission(); },
         [](const QString &path) {
             const missions::WplContent c = missions::ReadWpl(path);
             return c.status == missions::WplContent::Ok ? long(c.points.size()) : -1L;
         }},
        {"parameters", settings::kMaxParamFileBytes,
         [](const QString &folder) {
             const QString path = folder + "/written.svp";
             editor()->SaveParamFile(path);
             return fileText(path);
         },
         [](const QString &path) { return editor()->LoadParamFile(path) ? 1L : -1L; }},
        {"mixer", settings::ParamEditorModel::kMaxMixerFileBytes,
         [](const QString &folder) {
             const QString path = folder + "/written.svm";
             editor()->SaveMixerFile(path);
             return fileText(path);
         },
         [](const QString &path) { return editor()->LoadMixerFile(path) ? 1L : -1L; }},
        {"programmer settings", boardlink::kIspMaxSettingsBytes,
         [](const QString &) { return QByteArray("[avrdude-config]\r\nProgrammer=usbasp\r\nPort=usb\r\nParameter=-B 10\r\n"); },
         [](const QString &path) { return boardlink::ReadIspSettings(path, "/dev/ttyUSB0").tooLarge ? -1L : 1L; }},
        {"other INI", platform::kMaxIniFileBytes, [](const QString &) { return otherIni(); },
         [](const QString &path) {
             const platform::TIniFile ini(path);
             if (ini.Refused())
                 return -1L;
             long found = 0;
             for (int s = 0; s < 5; ++s)
                 for (int k = 0; k < kLookups / 5; ++k)
                     found += ini.ReadInteger("section" + QString::number(s), "key" + QString::number(k), -1) == k;
             return found;
         }},
    };
    return all;
}

int readOne(const QString &kind, const QString &path)
{
    // Messages are answered, never shown.
    platform::ScopedScriptedDialogs dialogs;
    QElapsedTimer clock;
    clock.start();
    long kept = 0;
    for (const Kind &k : kinds())
        if (kind == QLatin1String(k.name))
            kept = k.read(path);
    std::printf("peak-kb %ld ms %lld kept %ld\n", PeakResidentKb(), clock.elapsed(), kept);
    return 0;
}

using Figures = ReadFigures;

// -2 where the child failed: -1 is a refused file's count.
Figures measure(const QString &program, const QString &kind, const QString &file)
{
    return ChildReadFigures(program, {QStringLiteral("--read"), kind, file}, -2);
}

// Writes `size` bytes of filler, then `content`: empty sections, or comment
// lines of 60 KiB (the last ones shorter, to the byte).
bool writeFile(const QString &path, qint64 size, const QByteArray &content, bool sections)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    qint64 left = size - content.size();
    QByteArray chunk;
    qint64 n = 0;
    while (left > 0) {
        QByteArray line;
        if (sections)
            line = "[S" + QByteArray::number(n++) + "]\r\n";
        else
            line = ';' + QByteArray(60 * 1024, 'x') + "\r\n";
        if (line.size() > left)
            line = left > 2 ? ';' + QByteArray(left - 3, 'x') + "\r\n" : QByteArray(left, '\n');
        chunk += line;
        left -= line.size();
        if (chunk.size() > (4 << 20)) {
            if (f.write(chunk) != chunk.size())
                return false;
            chunk.clear();
        }
    }
    return f.write(chunk) == chunk.size() && f.write(content) == content.size();
}

// `count` empty sections.
bool writeSections(const QString &path, int count)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk;
    for (int n = 0; n < count; ++n) {
        chunk += "[S" + QByteArray::number(n) + "]\r\n";
        if (chunk.size() > (4 << 20) || n + 1 == count) {
            if (f.write(chunk) != chunk.size())
                return false;
            chunk.clear();
        }
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 3 && args[0] == QLatin1String("--read"))
        return readOne(args[1], args[2]);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString self = app.applicationFilePath();

    std::printf("\nINI files of every kind\n%-20s %-26s %10s %9s %8s %6s %8s\n", "kind", "file", "file MB", "peak MB",
                "ms", "kept", "to small");
    const QString sectionsFile = dir.filePath(QStringLiteral("sections"));
    const QString linesFile = dir.filePath(QStringLiteral("lines"));
    // Over every limit: 10 million empty sections; 1 GiB of 60 KiB lines.
    if (!writeSections(sectionsFile, 10000000)
        || !writeFile(linesFile, qint64(1) << 30, QByteArray(), false))
        return 1;
    for (const Kind &k : kinds()) {
        const QString small = dir.filePath(QStringLiteral("small"));
        const QByteArray content = k.small(dir.path());
        QFile f(small);
        if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
            return 1;
        f.close();
        const Figures floor = measure(self, QLatin1String(k.name), small);
        auto row = [&](const char *what, const QString &path, const Figures &fig) {
            std::printf("%-20s %-26s %10.3f %9.1f %8lld %6ld %8.2f\n", k.name, what, QFileInfo(path).size() / 1048576.0,
                        fig.peakKb / 1024.0, fig.ms, fig.kept, floor.peakKb > 0 ? double(fig.peakKb) / floor.peakKb : 0.0);
        };
        row("small (floor)", small, floor);
        const QString largest = dir.filePath(QStringLiteral("largest"));
        if (!writeFile(largest, k.limit, content, true))
            return 1;
        row("largest, empty sections", largest, measure(self, QLatin1String(k.name), largest));
        if (!writeFile(largest, k.limit, content, false))
            return 1;
        row("largest, 60 KiB lines", largest, measure(self, QLatin1String(k.name), largest));
        QFile::remove(largest);
        row("10 million sections", sectionsFile, measure(self, QLatin1String(k.name), sectionsFile));
        row("1 GiB of 60 KiB lines", linesFile, measure(self, QLatin1String(k.name), linesFile));
    }
    return 0;
}
