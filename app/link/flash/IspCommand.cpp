#include "IspCommand.h"

#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace boardlink {

namespace {
constexpr char kFlashWrite[] = "flash:w:";

template <typename Row, std::size_t N>
const Row &firstFound(const std::array<Row, N> &table, const QString &path)
{
    for (const Row &row : table)
        if (!row.word || path.contains(QLatin1String(row.word)))
            return row;
    return table.back();
}

// Whether both files hold the same bytes, each read whole: a file that
// cannot be read is no copy of the other.
bool sameBytes(const QString &a, const QString &b)
{
    constexpr qint64 kMaxFirmwareBytes = 16 << 20;
    const std::optional<QByteArray> first = platform::ReadFileWhole(a, kMaxFirmwareBytes);
    const std::optional<QByteArray> second = first ? platform::ReadFileWhole(b, kMaxFirmwareBytes) : std::nullopt;
    return first && second && *first == *second;
}
} // namespace

const std::array<IspPartRow, 5> IspPartTable = {{
    {"MEGA8", " -p m8 -U flash:w:"},
    {"MEGA644P", " -p m644p -U flash:w:"},
    {"MEGA168", " -p m168 -U flash:w:"},
    {"MEGA1284P", " -p m1284p -U flash:w:"},
    {nullptr, " -p m644 -U flash:w:"},
}};

// The MEGA8 has no extended fuse.
const std::array<IspFuseRow, 4> IspFuseTable = {{
    {"MEGA8", " -u -U lfuse:w:0x84:m -U hfuse:w:0xda:m ", "Spin-Board\n\r"},
    {"MEGA1284P", " -u -U lfuse:w:0xff:m -U hfuse:w:0xdc:m -U efuse:w:0xff:m", "Helm-Board (MEGA1284P)\n\r"},
    {"MEGA168", " -u -U lfuse:w:0xe2:m -U hfuse:w:0xdd:m -U efuse:w:0x00:m", "NorthBoard\n\r"},
    {nullptr, " -u -U lfuse:w:0xff:m -U hfuse:w:0xdc:m -U efuse:w:0xfd:m", "Helm-Board\n\r"},
}};

const IspPartRow &IspPartFor(const QString &path) { return firstFound(IspPartTable, path); }

const IspFuseRow &IspFuseFor(const QString &path) { return firstFound(IspFuseTable, path); }

bool IsBootloaderPath(const QString &path) { return path.contains(QLatin1String("Boot")); }

IspSettings ReadIspSettings(const QString &settingsPath, const QString &defaultPort)
{
    IspSettings s;
    s.Port = defaultPort;
    // A missing file reads as one without the section.
    const platform::TIniFile ini(settingsPath, platform::TIniFile::Read, kIspMaxSettingsBytes);
    s.tooLarge = ini.TooLarge();
    s.readError = platform::RefusalReason(ini);
    auto read = [&ini](const char *key, const QString &def) {
        return ini.ReadString(QLatin1String(kIspSettingsSection), QLatin1String(key), def).left(kIspMaxValueLength);
    };
    s.Programmer = read("Programmer", s.Programmer);
    s.Port = read("Port", s.Port);
    s.Parameter = read("Parameter", s.Parameter);
    return s;
}

IspCommand BuildIspCommand(const IspSettings &settings, const QString &path)
{
    IspCommand c;
    c.settingsText = "-c " + settings.Programmer + " -P " + settings.Port + " " + settings.Parameter;
    c.partOption = QLatin1String(IspPartFor(path).option);
    c.fileName = QFileInfo(path).fileName();
    const IspFuseRow &fuse = IspFuseFor(path);
    c.fuseOption = QLatin1String(fuse.option);
    c.boardText = QLatin1String(fuse.boardText);
    return c;
}

QStringList IspCommand::Arguments() const
{
    // The file's name is split off before the rest is divided, so blanks or
    // quotes in it never make it two arguments or swallow the fuses.
    QString head = settingsText + partOption;
    if (head.endsWith(QLatin1String(kFlashWrite)))
        head.chop(int(sizeof(kFlashWrite)) - 1);
    QStringList args = QProcess::splitCommand(head);
    args << QLatin1String(kFlashWrite) + fileName;
    args << QProcess::splitCommand(fuseOption);
    return args;
}

QString PlaceIspCopy(const QString &path)
{
    const QFileInfo chosen(path);
    const QString copy = platform::BesideProgramForWrite(chosen.fileName());
    // QFile::copy never overwrites: an existing file stays as it is. Only a
    // regular file is copied: opening a FIFO would wait for its writer.
    if (chosen.isFile() && (QFile::copy(path, copy) || sameBytes(path, copy)))
        return platform::WritableProgramFolder();
    return chosen.absolutePath() + '/';
}

QString IspToolPath()
{
    const QString beside = platform::ProgramFolder() + QLatin1String(kIspToolFile);
    const QFileInfo info(beside);
    if (info.isFile() && info.isExecutable())
        return beside;
    const QString onPath = QStandardPaths::findExecutable(QLatin1String(kIspToolFile));
    return onPath.isEmpty() ? beside : onPath;
}

} // namespace boardlink
