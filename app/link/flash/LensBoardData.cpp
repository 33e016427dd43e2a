#include "LensBoardData.h"

#include "Bootloader.h"

#include "link/protocol/RawDialogue.h"
#include "platform/Cp1252.h"
#include "platform/Dialogs.h"
#include "platform/FileState.h"
#include "platform/RegularFile.h"
#include "platform/TextFormat.h"

#include <QFile>

#include <cstring>

namespace boardlink {

namespace {

void say(Bootloader &boot, const QString &text, const QColor &color)
{
    // Terminal output never stops a dialogue.
    try {
        boot.Link.Env().TerminalSay(platform::ToCp1252(text), color);
    } catch (...) {
    }
}

// Connected to a chip that keeps the data, with blocks that fit it.
bool readyForData(Bootloader &boot)
{
    if (!boot.ConnectBootloader(false) || boot.DeviceType == 3 || boot.DeviceType == 6)
        return false;
    if (LensBoardBlockSizeFits(boot.BlockSize))
        return true;
    say(boot, platform::FormatText(boot.Link.Tr("\n\rBlock size %d does not divide the 1024 data bytes - ABORT"),
                                   {(long long)boot.BlockSize}), kLightRed);
    return false;
}

// One command's dialogue: a cleared terminal with its title in red, the
// connection (a size that passes its size check), the transfer, and in
// every outcome "Reset..." and the bootloader left twice.
void runDialogue(Bootloader &boot, const char *title, const std::function<void()> &transfer)
{
    boot.Env().ShowAndClearTerminal();
    if (boot.Link.ComPort1.Connected() && !boot.Link.PortFault)
        say(boot, boot.Link.Tr(QString::fromLatin1(title)), kRed);
    boot.ProgramSize = 1;
    try {
        if (readyForData(boot))
            transfer();
    } catch (...) {
        // Even this way out leaves the bootloader and gives the port back;
        // a second failure must not hide the first.
        try {
            boot.LeaveBootloader();
        } catch (...) {
        }
        throw;
    }
    say(boot, QStringLiteral("\n\rReset..."), kLime);
    boot.LeaveBootloader();
    boot.LeaveBootloader();
}

} // namespace

QByteArray ReadLensBoardFile(const QString &path, QString *reason)
{
    auto fail = [reason](const QString &why) {
        if (reason)
            *reason = why;
        return QByteArray();
    };
    QFile f;
    QString why;
    if (!platform::OpenRegularFile(f, path, &why))
        return fail(why);
    const std::optional<platform::FileState> before = platform::FileStateOf(f.handle());
    // The first bytes only; one more read past them meets a read error there.
    std::optional<QByteArray> data = platform::ReadAtMost(f, kLensBoardDataSize, &why);
    if (!data)
        return fail(why);
    if (data->size() < qsizetype(kLensBoardDataSize))
        return fail(QStringLiteral("%1 of %2 bytes").arg(data->size()).arg(kLensBoardDataSize));
    if (!platform::UnchangedSince(before, f.handle(), path))
        return fail(platform::ChangedWhileReadReason());
    return data->left(kLensBoardDataSize);
}

bool LensBoardBlockSizeFits(std::int32_t blockSize)
{
    return blockSize > 0 && kLensBoardDataSize % std::uint32_t(blockSize) == 0;
}

void ExportLensBoardData(Bootloader &boot)
{
    if (RawDialogueActive())
        return;
    // Held across both leave steps, so nothing starts between them.
    const RawDialogueScope dialogue;
    runDialogue(boot, "Reading Beam-Board data", [&boot] { boot.ReadFlashToFile(kLensBoardDataSize); });
}

void ImportLensBoardData(Bootloader &boot, const std::function<QString()> &chooseFile)
{
    if (RawDialogueActive())
        return;
    const RawDialogueScope dialogue;
    const QString path = chooseFile ? chooseFile() : QString();
    if (path.isEmpty())
        return;
    QString reason;
    const QByteArray data = ReadLensBoardFile(path, &reason);
    if (data.isEmpty()) {
        platform::ShowMessage(boot.Link.Env().MessageOwner(),
                              boot.Link.Tr("Lens-Board data file not usable (1024 bytes needed):") + QStringLiteral("\n")
                                  + path + QStringLiteral("\n") + reason,
                              boot.Link.Tr("ERROR"), platform::MsgIcon::Error);
        return;
    }
    struct EepromModeScope {
        Bootloader &b;
        explicit EepromModeScope(Bootloader &boot) : b(boot) { b.EepromMode = true; }
        ~EepromModeScope() { b.EepromMode = false; }
    } eeprom(boot);
    std::memcpy(boot.FlashImage.data(), data.constData(), kLensBoardDataSize);
    runDialogue(boot, "Writing Beam-Board data", [&boot] { boot.ProgramFlash(kLensBoardDataSize); });
}

} // namespace boardlink
