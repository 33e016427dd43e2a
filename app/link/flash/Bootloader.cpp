#include "Bootloader.h"

#include "link/model/LinkNeeds.h"
#include "link/protocol/Crc16.h"
#include "link/protocol/SpecialModes.h"
#include "platform/TextFormat.h"

#include "platform/Cp1252.h"
#include "platform/Delay.h"
#include "platform/Dialogs.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include "platform/FileSave.h"

#include <cstring>

namespace boardlink {

using platform::BaudRate;
using platform::FormatText;
using platform::Delay;
using platform::ProcessMessages;

namespace {
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    out.reserve(qsizetype(values.size()));
    for (int v : values)
        out.append(char(v & 0xFF));
    return out;
}
} // namespace

QString FlashEnvironment::ChooseFirmwareFile(const QString &initialDir)
{
    return platform::Dialogs().OpenFileName(nullptr, FirmwareDialogTitle(), initialDir,
                                            platform::QtFileFilter(kFirmwareFileFilter));
}

QString FlashEnvironment::ChooseLensBoardFile()
{
    return platform::Dialogs().SaveFileName(nullptr, QStringLiteral("Save Lens Board data file..."), QString(),
                                            platform::QtFileFilter(QStringLiteral("Lens Board data file (*.cid)|*.cid")),
                                            QStringLiteral("cid"));
}

Bootloader::Bootloader(FrameLink &link, FlashEnvironment *env, QObject *parent)
    : QObject(parent)
    , Link(link)
    , FlashImage(kFlashImageSize, 0)
    , m_env(env ? env : &m_defaultEnv)
{
}

// ---------------------------------------------------------------- terminal

void Bootloader::progress(long long percent, const QString &format)
{
    emit FlashProgress(int(percent), FormatText(format, {percent}));
}

void Bootloader::say(const QByteArray &text, const QColor &color)
{
    // Terminal output never stops a dialogue.
    try {
        Link.Env().TerminalSay(text, color);
    } catch (...) {
    }
}

void Bootloader::say(const QString &text, const QColor &color) { say(platform::ToCp1252(text), color); }

void Bootloader::sayIfPort(const QByteArray &text, const QColor &color)
{
    if (portUsable())
        say(text, color);
}

// ---------------------------------------------------------------- raw writes

bool Bootloader::WriteRawByte(std::uint8_t byte)
{
    // Unlike a block write, a byte that is not written keeps the raw buffer.
    if (Needs().ReadOnly() || !Link.ComPort1.Connected() || Link.PortFault)
        return false;
    const char c = char(byte);
    return WriteRawBytes(QByteArray::fromRawData(&c, 1));
}

bool Bootloader::wakeByte(std::uint8_t byte)
{
    if (Needs().ReadOnly() || !Link.ComPort1.Connected() || Link.PortFault)
        return false;
    const char c = char(byte);
    return Link.WriteRawBytes(QByteArray::fromRawData(&c, 1));
}

bool Bootloader::WriteRawBytes(const QByteArray &data)
{
    // A late answer to an earlier command, still in the driver, is no answer
    // to this one.
    if (!Needs().ReadOnly() && Link.ComPort1.Connected() && !Link.PortFault)
        Link.ComPort1.ClearBuffer(true, false);
    return Link.WriteRawBytes(data);
}

int Bootloader::ackWindowMs() const { return (IsArmDevice(DeviceType) ? kAckPollsArm : kAckPollsAvr) * kAckPollMs; }

void Bootloader::waitLineQuiet()
{
    Link.ComPort1.WaitSent();
    // Quiet is a whole window without a byte; a board that never falls
    // silent is left after so many windows.
    for (int k = 0; k < kQuietWindows && !platform::Terminating(); ++k) {
        Link.ClearRawRx();
        platform::Delay(ackWindowMs());
        if (Link.RawRxCount == 0)
            break;
    }
    Link.ComPort1.ClearBuffer(true, false);
    Link.ClearRawRx();
}

bool Bootloader::WaitBootloaderAck()
{
    const int limit = IsArmDevice(DeviceType) ? kAckPollsArm : kAckPollsAvr;
    // A long record at a low speed, or behind a bridge that queued it whole,
    // is still on the line when its write returns.
    Link.ComPort1.WaitSent();
    ProcessMessages();
    int polls = 0;
    // A poll ends as soon as an answer is there.
    const auto answered = [this] { return Link.RawRxBuffer[0] == 0x0D || Link.RawRxBuffer[0] == 0x22; };
    while (Link.RawRxBuffer[0] != 0x0D && polls < limit) {
        ++polls;
        ProcessMessages();
        platform::DelayUntil(kAckPollMs, answered);
        if (platform::Terminating())
            break;
        if (Link.RawRxBuffer[0] == 0x22) {
            say(Tr(".CRC-ERROR."), kLime);
            break;
        }
        if (polls % kAckDotPolls == 0)
            say(QByteArray("."), kLime);
    }
    return Link.RawRxBuffer[0] == 0x0D;
}

// ---------------------------------------------------------------- connection

bool Bootloader::reopenAt(BaudRate rate)
{
    Link.ComPort1.Close();
    Link.ComPort1.SetBaudRate(rate);
    return Link.ComPort1.Open();
}

bool Bootloader::findZadu() const
{
    return std::strstr(reinterpret_cast<const char *>(Link.RawRxBuffer), "ZADU") != nullptr;
}

bool Bootloader::failConnect()
{
    // While the program closes nobody is there to read the message.
    if (!platform::Terminating())
        platform::ShowMessage(Link.Env().MessageOwner(), Tr("Update failed."), Tr("ERROR"), platform::MsgIcon::Error);
    return false;
}

bool Bootloader::ConnectBootloader(bool CheckFileName)
{
    if (!m_dialogue)
        m_dialogue.emplace();
    const std::uint8_t hint = chipHint();

    m_env->SetButtonsEnabled(false);
    if (!resetIntoBootloader() || !wakeBootloader(hint))
        return failConnect();
    std::uint8_t code = 0;
    if (!identifyDevice(CheckFileName, code))
        return failConnect();
    DeviceCode = code;
    if (!selectAndReadVersion() || !readBlockSize())
        return failConnect();
    return true;
}

std::uint8_t Bootloader::chipHint() const
{
    std::uint8_t hint = 0;
    if (FirmwareFileName.contains(QLatin1String("MEGA1284")))
        hint = 1;
    else if (FirmwareFileName.contains(QLatin1String("Way-Board")))
        hint = 2;
    return hint;
}

// The board leaves its program for the bootloader: a reset frame at the
// program's speed, then the port at the bootloader's.
bool Bootloader::resetIntoBootloader()
{
    platform::TComPort &port = Link.ComPort1;
    if (!port.Connected()) {
        if (port.Port().isEmpty())
            port.SetPort(Link.Env().PortChoice());
        if (!port.Open()) {
            say(QByteArray("\n\r") + port.ErrorString().toLocal8Bit(), kLightRed);
            return false;
        }
    }
    Link.ComDataPacket1.SetComPort(nullptr);
    Delay(kResetPauseMs);
    port.ClearBuffer(true, true);
    WriteRawByte(0x0D);
    Delay(kResetPauseMs);
    Link.SendFrame('R', std::uint8_t(m_env->TargetAddress()), 0, nullptr);
    Delay(kResetFramePauseMs);
    m_env->BindTerminal(false);
    emit FlashStep(Tr("Connecting..."));
    say(Tr("\r\nConnecting (try to reset hardware and start bootloader)."), kLime);
    if (!reopenAt(BaudRate::br57600)) {
        say(QByteArray("\n\r") + port.ErrorString().toLocal8Bit(), kLightRed);
        return false;
    }
    Link.RawRxCount = 0;
    return true;
}

// Wakes the bootloader until it names itself.
bool Bootloader::wakeBootloader(std::uint8_t hint)
{
    platform::TComPort &port = Link.ComPort1;
    int n = 0;
    for (;;) {
        port.ClearBuffer(true, false);
        for (;;) {
            wakeByte(0x1B);
            ProcessMessages();
            Delay(kWakeEscPauseMs);
            wakeByte(0xAA);
            if (hint) {
                Delay(kWakeAnswerPauseMs);
                ProcessMessages();
                if (Link.RawRxBuffer[0] == 'Z')
                    break;
                wakeByte(hint);
            }
            ProcessMessages();
            Delay(kWakeAnswerPauseMs);
            if (platform::Terminating())
                break;
            if (n % kWakeDotAttempts == 0)
                say(QByteArray("."), kLime);
            if (Link.RawRxBuffer[0] == 'Z')
                break;
            if (++n > kWakeAttempts)
                break;
        }
        // A closing program must not be kept alive by the wake-up.
        if (platform::Terminating())
            break;
        Delay(kWakePassPauseMs);
        say(QByteArray("."), kLime);
        if (findZadu())
            break;
        if (++n > kWakeAttempts)
            break;
    }
    Delay(kWakePassPauseMs);
    say(QByteArray("."), kLime);
    if (!findZadu()) {
        say(QByteArray("\n\rTIMEOUT!"), kLime);
        return false;
    }
    DeviceType = 0;
    sayIfPort("OK", kYellow);
    if (hint) {
        for (int k = 0; k < 2; ++k) {
            Delay(kSelectPauseMs);
            wakeByte(0x1B);
            Delay(kWakeEscPauseMs);
            wakeByte(0xAA);
            Delay(kWakeAnswerPauseMs);
            wakeByte(hint);
        }
        port.ClearBuffer(true, false);
    }
    ProcessMessages();
    return true;
}

// Which controller, and does the firmware fit it.
bool Bootloader::identifyDevice(bool CheckFileName, std::uint8_t &code)
{
    platform::TComPort &port = Link.ComPort1;
    auto reportFailure = [this](const QString &text) {
        if (portUsable())
            say(text, kLightRed);
    };
    const BootloaderDevice *device = nullptr;
    std::uint8_t variant = 0;
    for (int tries = kDeviceQueryTries; DeviceType == 0 && tries > 0;) {
        Link.RawRxCount = 0;
        port.ClearBuffer(true, false);
        Delay(kDeviceQueryPauseMs);
        Link.RawRxCount = 0;
        WriteRawByte('t');
        Link.WaitRawBytes(2, kDeviceAnswerTries);
        // Bytes that did not come read as zero, never as an older answer.
        code = Link.RawRxCount >= 1 ? Link.RawRxBuffer[0] : 0;
        variant = Link.RawRxCount >= 2 ? Link.RawRxBuffer[1] : 0;
        device = FindBootloaderDevice(code, variant);
        if (device) {
            say(QByteArray(device->ControllerLine), kLime);
            DeviceType = device->DeviceType;
        } else {
            say(QByteArray("."), kLime);
            --tries;
        }
    }
    if (DeviceType == 0) {
        reportFailure(FormatText(Tr("\n\rController: %02X %02X unknown - ABORT"), {(long long)code, (long long)variant}));
    } else if (ProgramSize > device->MaxProgramSize) {
        reportFailure(FormatText(Tr("\n\rERROR: Programsize > %d Bytes !!!"), {(long long)device->MaxProgramSize}));
        DeviceType = 0;
    } else if (CheckFileName && !FileNameFitsDevice(*device, FirmwareFileName)) {
        DeviceType = 0;
        reportFailure(Tr("\n\rERROR: Controllertype mismatch !"));
    }
    return DeviceType != 0;
}

// Selects the controller, reads the bootloader's version and raises the speed
// where the bootloader allows.
bool Bootloader::selectAndReadVersion()
{
    platform::TComPort &port = Link.ComPort1;
    port.ClearBuffer(true, false);
    Delay(kCommandPauseMs);
    WriteRawByte('T');
    WriteRawByte(DeviceCode);

    port.ClearBuffer(true, false);
    Delay(kCommandPauseMs);
    WriteRawByte('V');
    Link.WaitRawBytes(2, kAnswerTries);
    if (Link.RawRxCount < 2) {
        say(Tr("\n\rBootloader version: no answer - ABORT"), kLime);
        return false;
    }
    const std::uint8_t v0 = Link.RawRxBuffer[0];
    const std::uint8_t v1 = Link.RawRxBuffer[1];
    say(QByteArray("\n\rBootloader V") + char(v0) + '.' + char(v1), kLime);
    LoaderVersion = std::uint8_t(v0 - 48) * 10 + std::uint8_t(v1 - 48);

    if (AnswersWordQuery(DeviceType) && LoaderVersion >= 5) {
        port.ClearBuffer(true, true);
        Delay(kCommandPauseMs);
        WriteRawByte('c');
        Link.WaitRawBytes(2, kAnswerTries);
        if (Link.RawRxCount == 2) {
            const int word = Link.RawRxBuffer[0] * 256 + Link.RawRxBuffer[1];
            say(QStringLiteral(":%1").arg(word, 4, 16, QLatin1Char('0')).toUpper(), kLime);
        }
    }
    if (m_env->HighestTransferSpeed() && DeviceType == 3 && v0 == '0' && v1 > '1')
        switchSpeed('H', BaudRate::br115200);
    if (m_env->HighestTransferSpeed() && (DeviceType == 3 || DeviceType == 13) && LoaderVersion >= 30)
        switchSpeed('h', BaudRate::br256000);
    return true;
}

// The size of the bootloader's transfer buffer.
bool Bootloader::readBlockSize()
{
    platform::TComPort &port = Link.ComPort1;
    port.ClearBuffer(true, false);
    Delay(kCommandPauseMs);
    WriteRawByte('b');
    Link.WaitRawBytes(3, kAnswerTries);
    if (Link.RawRxCount >= 3 && Link.RawRxBuffer[0] == 'Y') {
        BlockSize = Link.RawRxBuffer[1] * 256 + Link.RawRxBuffer[2];
        // A block must hold at least one byte, and its read-back must fit
        // the raw receive buffer.
        if (BlockSize >= 1 && BlockSize <= kMaxBlockSize) {
            say(QByteArray("\n\rBuffer: ") + QByteArray::number(BlockSize) + " Bytes", kLime);
            return true;
        }
    }
    BlockSize = 0;
    say(Tr("\n\rTransmit-Buffer: not supportet - ABORT"), kLime);
    return false;
}


void Bootloader::switchSpeed(char command, BaudRate speed)
{
    platform::TComPort &port = Link.ComPort1;
    say(Tr("\n\rSwitching to higher baudrate..."), kLime);
    port.ClearBuffer(true, false);
    Delay(kCommandPauseMs);
    WriteRawByte(std::uint8_t(command));
    Delay(kSpeedSwitchPauseMs);
    reopenAt(speed);
    port.ClearBuffer(true, true);
    Delay(kCommandPauseMs);
    if (WriteRawByte('T') && WriteRawByte(DeviceCode) && WaitBootloaderAck()) {
        sayIfPort("OK", kYellow);
        return;
    }
    reopenAt(m_env->SavedBaud());
    Delay(kCommandPauseMs);
    port.ClearBuffer(true, true);
    Delay(kCommandPauseMs);
    sayIfPort("ERROR", kLightRed);
}

// ---------------------------------------------------------------- transfer

bool Bootloader::EraseFlash()
{
    // Nothing to flash, or a container the transfer would refuse: the board
    // keeps its firmware.
    if (ProgramSize == 0 || (sendsContainer() && !containerFits(ProgramSize)))
        return false;
    if (IsArmDevice(DeviceType)) {
        WriteRawBytes(bytes({'X', int(ProgramSize >> 16), int(ProgramSize >> 8), int(ProgramSize)}));
        if (!WaitBootloaderAck())
            return false;
    }
    // A command the port did not take has no answer: the buffer still holds
    // the answer of the one before it.
    return WriteRawByte('e') && WaitBootloaderAck();
}

bool Bootloader::blockRangeFits(std::uint32_t size, bool atLeastOneBlock) const
{
    if (BlockSize < 1)
        return false;
    const std::uint64_t bs = std::uint64_t(BlockSize);
    std::uint64_t blocks = (std::uint64_t(size) + bs - 1) / bs;
    if (atLeastOneBlock && blocks == 0)
        blocks = 1;
    return blocks * bs <= FlashImage.size();
}

bool Bootloader::sendBlock(std::uint32_t index)
{
    const std::uint32_t bs = std::uint32_t(BlockSize);
    QByteArray out;
    out.reserve(qsizetype(bs) + 6);
    out.append('B');
    out.append(char(bs >> 8));
    out.append(char(bs));
    out.append(EepromMode ? 'E' : 'F');
    const std::uint8_t *data = FlashImage.data() + std::size_t(index) * bs;
    out.append(reinterpret_cast<const char *>(data), qsizetype(bs));
    if (UsesBlockCrc(DeviceType)) {
        const std::uint16_t crc = Crc16Ccitt(data, bs);
        out.append(char(crc >> 8));
        out.append(char(crc));
    }
    WriteRawBytes(out);
    return WaitBootloaderAck();
}

bool Bootloader::sendsContainer() const { return IsContainerFileName(FirmwareFileName) && !EepromMode; }

bool Bootloader::containerFits(std::uint32_t size) const
{
    return size <= FlashImage.size() && CheckContainer(FlashImage.data(), size).fault == ContainerCheck::None;
}

bool Bootloader::ProgramFlash(std::uint32_t size)
{
    if (sendsContainer())
        return SendContainerImage(size);
    // A firmware of nothing would flash a block of zeros over the reset vector.
    if (size == 0 && !EepromMode)
        return false;
    // Whole blocks only, and every one of them inside the image.
    if (!blockRangeFits(size, !EepromMode))
        return false;
    const std::uint32_t bs = std::uint32_t(BlockSize);
    const std::uint32_t blocks = size / bs;
    const QString progressText = Tr("\r                              \rTransmitting data... %d%%");
    const QString displayText = Tr("Progress: %3d%%");

    const std::uint32_t start = EepromMode ? 0 : bs;
    WriteRawBytes(bytes({'A', int(start >> 8), int(start)}));
    if (!WaitBootloaderAck())
        return false;
    say(QByteArray("\n"), kLime);
    std::uint32_t i = EepromMode ? 0 : 1;
    for (; i < blocks; ++i) {
        const long long percent = (long long)i * 100 / blocks;
        say(FormatText(progressText, {percent}), kLime);
        if (!sendBlock(i))
            return false;
        if (i % kBlockDotEvery == 0)
            say(QByteArray("."), kLime);
        progress(percent, displayText);
    }
    if (std::uint64_t(i) * bs < size) {
        if (!sendBlock(i))
            return false;
        if (i % kBlockDotEvery == 0)
            say(QByteArray("."), kLime);
    }
    if (EepromMode)
        return true;
    // Block 0 (the reset vector) last: a transfer that breaks off leaves the
    // board in its bootloader.
    WriteRawBytes(bytes({'A', 0, 0}));
    if (!WaitBootloaderAck())
        return false;
    say(FormatText(progressText, {0LL}), kLime);
    if (!sendBlock(0))
        return false;
    say(QByteArray("."), kLime);
    progress(0, displayText);
    return true;
}

bool Bootloader::SendContainerImage(std::uint32_t size)
{
    // Whole records of the image only, with bytes and ended by the record of
    // length 0, last: a length that runs past `size` would send bytes the file
    // never held, an early end would send the rest as commands, and no end
    // would leave the bootloader taking records.
    if (!containerFits(size))
        return false;
    // Records after a 'C' the port did not take would reach the bootloader
    // as commands.
    if (!WriteRawByte('C'))
        return false;
    Delay(kContainerStartPauseMs);
    if (!WaitBootloaderAck())
        return false;
    Link.ComPort1.ClearBuffer(true, false);
    Delay(kCommandPauseMs);
    const QString progressText = Tr("\r                              \rTransmitting data... %d%%");
    std::uint32_t offset = 0, acknowledged = 0;
    int refusals = 0;
    while (offset < size) {
        const std::uint32_t length = std::uint32_t(FlashImage[offset] << 8 | FlashImage[offset + 1]) + 2;
        // The record of length 0, which the container rule puts last.
        const bool endRecord = length == 2;
        say(FormatText(progressText, {(long long)acknowledged * 100 / size}), kLime);
        WriteRawBytes(QByteArray(reinterpret_cast<const char *>(FlashImage.data() + offset), qsizetype(length)));
        if (WaitBootloaderAck()) {
            acknowledged += length;
            refusals = 0;
            offset += length;
            continue;
        }
        // 0x22: the board did not take the record and says so; it gets it
        // once more.
        if (Link.RawRxBuffer[0] == 0x22) {
            if (++refusals < 2)
                continue;
            say(Tr("\n\rCRC error. File damaged.\n"), kLime);
            return false;
        }
        // No answer, or a byte that is none: the board may have stored the
        // record, and the records carry no numbers to tell a second copy.
        // Nothing more is sent, and what comes late answers nothing.
        waitLineQuiet();
        say(endRecord ? Tr("\n\rThe image was sent whole, but the board did not confirm its end.\n")
                      : Tr("\n\rNo answer to a record: the board's state is unknown. Run the update again.\n"),
            kLightRed);
        return false;
    }
    return true;
}

bool Bootloader::waitReadback(std::uint32_t count, int *polls)
{
    Link.ComPort1.WaitSent();
    int n = 0;
    const auto complete = [this, count] { return Link.RawRxCount >= count; };
    while (Link.RawRxCount < count && n < kReadbackPolls) {
        ++n;
        ProcessMessages();
        platform::DelayUntil(kAckPollMs, complete);
        if (platform::Terminating())
            break;
    }
    *polls = n;
    // A block that is not complete is never compared or kept.
    return n < kReadbackTimeoutPolls && Link.RawRxCount >= count;
}

bool Bootloader::CompareReadback(const std::uint8_t *expected, const std::uint8_t *received, std::uint32_t count)
{
    int polls = 0;
    if (!waitReadback(count, &polls)) {
        say(QByteArray("TIMEOUT"), kLime);
        return false;
    }
    for (std::uint32_t k = 0; k < count; ++k) {
        if (expected[k] != received[k]) {
            say(FormatText(QStringLiteral(" Pos %d: %02X != %02X "),
                           {(long long)k, (long long)expected[k], (long long)received[k]}), kLime);
            return false;
        }
    }
    return true;
}

bool Bootloader::VerifyFlash(std::uint32_t size)
{
    if (!blockRangeFits(size, false) || BlockSize > kMaxBlockSize)
        return false;
    const std::uint32_t bs = std::uint32_t(BlockSize);
    const std::uint32_t blocks = size / bs;
    WriteRawBytes(bytes({'A', 0, 0}));
    if (!WaitBootloaderAck())
        return false;
    say(Tr("\n\rVerifying data"), kLime);
    const QString displayText = Tr("Progress: %3d%%");
    const QByteArray read = bytes({'g', int(bs >> 8), int(bs), 'F'});
    std::uint32_t i = 0;
    for (; i < blocks; ++i) {
        WriteRawBytes(read);
        if (i % kBlockDotEvery == 0)
            say(QByteArray("."), kLime);
        if (!CompareReadback(FlashImage.data() + std::size_t(i) * bs, Link.RawRxBuffer, bs))
            return false;
        progress((long long)i * 100 / blocks, displayText);
    }
    if (std::uint64_t(i) * bs < size) {
        WriteRawBytes(read);
        if (i % kBlockDotEvery == 0)
            say(QByteArray("."), kLime);
        if (!CompareReadback(FlashImage.data() + std::size_t(i) * bs, Link.RawRxBuffer, bs))
            return false;
    }
    return true;
}

bool Bootloader::ReadFlashToFile(std::uint32_t size)
{
    if (BlockSize < 1 || BlockSize > kMaxBlockSize)
        return false;
    const std::uint32_t bs = std::uint32_t(BlockSize);
    const std::uint32_t blocks = size / bs;
    // The file is written from the image: it may not ask for more than it holds.
    if (size > FlashImage.size())
        return false;
    WriteRawBytes(bytes({'A', 0, 0}));
    if (!WaitBootloaderAck())
        return false;
    say(Tr("\n\rReading data"), kLime);
    const QString displayText = Tr("Progress: %3d%%");
    const QByteArray read = bytes({'g', int(bs >> 8), int(bs), 'E'});
    for (std::uint32_t i = 0; i < blocks; ++i) {
        WriteRawBytes(read);
        say(QByteArray("."), kLime);
        // Here only more polls than the time-out's fail (the comparison of
        // the verify already fails at the time-out's own count).
        int polls = 0;
        waitReadback(bs, &polls);
        if (polls > kReadbackTimeoutPolls || Link.RawRxCount < bs)
            return false;
        std::memcpy(FlashImage.data() + std::size_t(i) * bs, Link.RawRxBuffer, bs);
        progress((long long)i * 100 / blocks, displayText);
    }
    const QString name = m_env->ChooseLensBoardFile();
    if (!name.isEmpty()) {
        // All or nothing: a failed write keeps the file that was there.
        QString why;
        if (platform::SaveFileWhole(name, QByteArray(reinterpret_cast<const char *>(FlashImage.data()), qsizetype(size)), &why))
            say(Tr("\n\rFile saved: ") + name, kLime);
        else
            say(Tr("\n\rFile not saved: ") + name + QStringLiteral(" (") + why + ')', kLightRed);
    }
    return true;
}

void Bootloader::LeaveBootloader()
{
    Delay(kLeavePauseMs);
    WriteRawByte('E');
    Delay(kLeaveExitPauseMs);
    restoreSavedBaud();
    m_env->BindTerminal(true);
    Link.ComDataPacket1.SetComPort(&Link.ComPort1);
    m_env->SetButtonsEnabled(true);
    if (Needs().HubVisible()) {
        Delay(kHubResumePauseMs);
        Needs().SetHubEnabled(true);
        Needs().SetHubTimer(true);
    }
    Needs().SetFlashInProgress(false);
    m_dialogue.reset();
}

// ---------------------------------------------------------------- files and the update command

bool Bootloader::ReadHexFile(const QString &fileName)
{
    HexReport report;
    report.Write = [this](const QByteArray &text, const QColor &c) { say(text, c); };
    report.Tr = [this](const QString &t) { return Tr(t); };
    report.CanReport = [this] { return portUsable(); };
    bool changed = false;
    // A file refused as changed while read has no state to compare: the
    // watch sees it as changed.
    const bool read = boardlink::ReadHexFile(fileName, FlashImage.data(), std::uint32_t(FlashImage.size()), ProgramSize,
                                             report, &changed, &FlashFileAge);
    // A re-flash that met the file still being written tries it again once
    // it stands still.
    m_retryChangedFile = changed && m_reflashing;
    if (m_retryChangedFile)
        m_env->SetAutoUpdateTimer(true);
    return read;
}

void Bootloader::releaseHub()
{
    Needs().SetFlashInProgress(false);
    if (Needs().HubVisible()) {
        Needs().SetHubEnabled(true);
        Needs().SetHubTimer(true);
    }
}

void Bootloader::restoreSavedBaud()
{
    if (Link.ComPort1.GetBaudRate() != m_env->SavedBaud()) {
        if (Link.ComPort1.Connected())
            reopenAt(m_env->SavedBaud());
        else
            Link.ComPort1.SetBaudRate(m_env->SavedBaud());
    }
}

void Bootloader::releasePortAfterException()
{
    // Even this way out leaves a connected bootloader (the board would stay
    // in it) and comes back at the user's speed. A second failure on the way
    // must not hide the first.
    try {
        if (m_dialogue) {
            Delay(kLeavePauseMs);
            WriteRawByte('E');
            Delay(kLeaveExitPauseMs);
        }
        restoreSavedBaud();
    } catch (...) {
    }
    m_env->BindTerminal(true);
    Link.ComDataPacket1.SetComPort(&Link.ComPort1);
    m_env->SetButtonsEnabled(true);
    releaseHub();
    m_dialogue.reset();
}

void Bootloader::BFirmwareupdateClick()
{
    // The port belongs to one raw dialogue at a time.
    if (RawDialogueActive())
        return;
    const RawDialogueScope dialogue;
    runUpdate();
}

bool Bootloader::runUpdate()
{
    if (Link.Env().PortChoice().isEmpty()) {
        releaseHub();
        return false;
    }
    if (!Needs().FlashInProgress()) {
        m_env->SetAutoUpdateTimer(false);
        const QString name = m_env->ChooseFirmwareFile(FirmwareInitialDir);
        if (name.isEmpty())
            return false;
        FirmwareFileName = name;
    }
    bool flashed = false;
    try {
        const QString file = FirmwareFileName;
        if (file.contains(QLatin1String("Boot"))) {
            platform::ShowMessage(Link.Env().MessageOwner(), Tr("Ein Bootloader muss mit einem ISP-Programm übertragen werden!"),
                                  Tr("FEHLER"), platform::MsgIcon::Error);
            releaseHub();
            restoreSavedBaud();
            return false;
        }
        m_env->AddRecentFile(file);

        auto uartSwitch = [this](int waitMs, std::uint8_t target, bool forgetAddress, bool forgetFirst) {
            WriteRawBytes(UartRedirectMagic());
            Delay(waitMs);
            if (forgetFirst && forgetAddress)
                Link.LastFrameAddress = 255;
            for (int k = 0; k < 2; ++k) {
                Link.SendFrame('u', WayBoard, QByteArray(1, char(target)));
                Delay(kUartFramePauseMs);
            }
            if (!forgetFirst && forgetAddress)
                Link.LastFrameAddress = 255;
        };
        if (file.contains(QLatin1String("Helm-Board")))
            uartSwitch(kUartSwitchPauseMs, 0, true, false);
        else if (file.contains(QLatin1String("Way-Board")))
            uartSwitch(kWayBoardSwitchPauseMs, 255, true, true);
        else if (file.contains(QLatin1String("RI-VOR")))
            uartSwitch(kUartSwitchPauseMs, 2, false, false);
        else if (file.contains(QLatin1String("NorthBoard")))
            uartSwitch(kUartSwitchPauseMs, 1, true, false);

        FirmwareInitialDir = QFileInfo(file).absolutePath();
        m_env->ShowAndClearTerminal();
        Link.Env().TerminalWrite(QByteArray(), kRed);
        Needs().SetFlashInProgress(true);
        if (portUsable()) {
            say(QByteArray("Flashprogramm - Update"), kRed);
            say(QByteArray("\n\r") + QByteArray(28, '='), kRed);
        }
        if (!ReadHexFile(file)) {
            releaseHub();
            restoreSavedBaud();
            return false;
        }
        say(FormatText(Tr("\n\rProgramsize: %d Bytes"), {(long long)ProgramSize}), kLime);

        if (ConnectBootloader(true)) {
            say(Tr("\n\rErasing flash..."), kLime);
            emit FlashStep(Tr("Erasing..."));
            if (!EraseFlash()) {
                sayIfPort("ERROR", kLightRed);
            } else {
                sayIfPort("OK", kYellow);
                emit FlashStep(Tr("Programming..."));
                if (!ProgramFlash(ProgramSize)) {
                    sayIfPort("ERROR", kLightRed);
                } else {
                    say(Tr("\rTransmitting data........"), kLime);
                    sayIfPort("OK", kYellow);
                    bool verified = true;
                    if (m_env->AvrProgramVerify() && VerifiesByReadback(DeviceType) && sendsContainer()) {
                        // The flash holds what the board made of the records,
                        // not the file's bytes: each record's answer is its check.
                        say(Tr("\n\rA container is checked by the board as it takes it, not read back."), kLime);
                    } else if (m_env->AvrProgramVerify() && VerifiesByReadback(DeviceType)) {
                        emit FlashStep(Tr("Verifying..."));
                        verified = VerifyFlash(ProgramSize);
                        sayIfPort(verified ? "OK" : "ERROR", verified ? kYellow : kLightRed);
                    }
                    if (verified) {
                        if (m_env->AutoUpdate())
                            m_env->SetAutoUpdateTimer(true);
                        UpdateSucceeded = true;
                        flashed = true;
                    }
                }
            }
        }
        say(QByteArray("\n\rReset..."), kLime);
        LeaveBootloader();
        restoreSavedBaud();
    } catch (...) {
        releasePortAfterException();
        throw;
    }
    return flashed;
}

void Bootloader::MRUManager1Click(const QString &fileName)
{
    if (RawDialogueActive())
        return;
    const QFileInfo info(fileName);
    if (info.exists() && info.isFile()) {
        m_env->SetAutoUpdateTimer(false);
        FirmwareFileName = fileName;
        Needs().SetFlashInProgress(true);
        BFirmwareupdateClick();
        return;
    }
    platform::ShowMessage(Link.Env().MessageOwner(), Tr("File does not exists anymore. Filename removed from list..."),
                          Tr("ERROR"), platform::MsgIcon::Error);
    m_env->RemoveRecentFile(fileName);
}

void Bootloader::Timer1Timer()
{
    if (!UpdateSucceeded)
        return;
    // Never inside another raw dialogue: the change stays and a later tick
    // takes it.
    if (RawDialogueActive())
        return;
    // The whole state, to the nanosecond: a rebuild a moment after the read
    // is a change.
    const std::optional<FileState> now =
        QFileInfo(FirmwareFileName).isFile() ? FileStateOf(FirmwareFileName) : std::nullopt;
    if (!now || now == FlashFileAge) {
        m_heldFileState.reset();
        return;
    }
    if (!fileHeldStill())
        return;
    // From here the port is the re-flash's: nothing else starts a dialogue
    // during the waits before the update.
    const RawDialogueScope dialogue;
    m_env->SetAutoUpdateTimer(false);
    Needs().SetFlashInProgress(true);
    if (Needs().HubTimerRunning()) {
        Needs().SetHubTimer(false);
        Delay(kHubStopPauseMs);
        Needs().SetHubEnabled(false);
        emit ReflashStarts({QStringLiteral("--= Skyvane      =--"), QString(), QStringLiteral("[Firmware-Update...]"),
                            QString()});
    }
    try {
        say(Tr("\n\rStarting firmware update.....\n\r"), kLime);
    } catch (...) {
    }
    Delay(kReflashStartPauseMs);
    m_reflashing = true;
    m_retryChangedFile = false;
    bool flashed = false;
    try {
        flashed = runUpdate();
    } catch (...) {
        m_reflashing = false;
        throw;
    }
    m_reflashing = false;
    // A re-flash that failed leaves the watch stopped; "Auto Update" shows
    // it. A file met while still being written is taken at a later tick.
    if (!flashed && !m_retryChangedFile)
        m_env->SetAutoUpdate(false);
}

bool Bootloader::fileHeldStill()
{
    // A build still writing the file changes its size or time between ticks.
    const std::optional<FileState> now = FileStateOf(FirmwareFileName);
    if (!now || now != m_heldFileState) {
        m_heldFileState = now;
        return false;
    }
    m_heldFileState.reset();
    return true;
}

} // namespace boardlink

#include "moc_Bootloader.cpp"
