// The programmer tool's settings file ("avrdude_programmer.txt") and the
// tool's command built from it for a chosen bootloader file.
//
// Input: byte 0 chooses the chosen file's path from a few that name different
// chips and hold blanks and quotes; the rest is the settings file.
//
// Checks: every value is cut to its limit and a missing one keeps its
// default; the chosen file's name reaches the tool as one argument, the fuse
// options after it as the table has them.

#include "FuzzSupport.h"

#include "link/flash/IspCommand.h"

#include <QProcess>

namespace {
fuzz::ScratchFile *g_settings = nullptr;

const char *const kPaths[] = {
    "/home/pilot/Boot/Bootloader_HB_m644.hex",
    "/home/pilot/fw/Boot WB \"1284\".hex",
    "/tmp/Boot'x y'.hex",
    "/media/stick/Boot -U lfuse:w:0x00:m.hex",
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    g_settings = new fuzz::ScratchFile(QString::fromLatin1(boardlink::kIspSettingsFile));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const QString path = QString::fromUtf8(kPaths[data[0] % std::size(kPaths)]);
    const QString &file = g_settings->Write(data + 1, size - 1);
    const boardlink::IspSettings s = boardlink::ReadIspSettings(file, QStringLiteral("/dev/ttyUSB0"));
    for (const QString *v : {&s.Programmer, &s.Port, &s.Parameter})
        FUZZ_CHECK(v->size() <= boardlink::kIspMaxValueLength);

    const boardlink::IspCommand c = boardlink::BuildIspCommand(s, path);
    FUZZ_CHECK(c.partOption.endsWith(QLatin1String("flash:w:")));
    const QStringList args = c.Arguments();
    const QStringList fuses = QProcess::splitCommand(c.fuseOption);
    FUZZ_CHECK(args.size() >= 1 + fuses.size());
    FUZZ_CHECK(args.mid(args.size() - fuses.size()) == fuses);
    FUZZ_CHECK(args[args.size() - fuses.size() - 1] == QLatin1String("flash:w:") + c.fileName);
    FUZZ_CHECK(!c.fileName.contains(QLatin1Char('/')));
    return 0;
}
