// A board's bootloader answering the program's raw dialogue, byte by byte,
// through a real pseudo-terminal: the wake-up, the identification, the
// version, the block size, a verification read-back and the EEPROM read of
// the Lens-Board export, then leaving the bootloader.
//
// Input: byte 0 the size to verify (in 64-byte steps) and whether the
// firmware file names a chip (bit 7); then answers, each a command byte, a
// length byte and that many bytes. Each time the program sends a command
// byte, the bootloader answers with the next answer given for it (none once
// they are used up), as a board that answers what it is asked.
//
// Checks: the block size the program takes fits the raw receive buffer, the
// device type is one of the table's, the raw buffer's count never passes its
// size; the program's reads stay inside its image (ASan).

#include "FuzzLinkEnv.h"
#include "FuzzSupport.h"

#include "link/flash/Bootloader.h"
#include "link/protocol/FrameLink.h"
#include "platform/Delay.h"
#include "platform/Dialogs.h"
#include "../tests/support/ScriptedDialogs.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <deque>
#include <map>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

struct Flash : boardlink::FlashEnvironment {
    QString saveTo;
    QString ChooseLensBoardFile() override { return saveTo; }
};

// The bootloader's side of the line.
struct Board {
    int master = -1;
    std::map<std::uint8_t, std::deque<QByteArray>> answers;

    void read()
    {
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0)
                return;
            for (ssize_t i = 0; i < n; ++i) {
                auto it = answers.find(std::uint8_t(buf[i]));
                if (it == answers.end() || it->second.empty())
                    continue;
                const QByteArray a = it->second.front();
                it->second.pop_front();
                if (!a.isEmpty() && ::write(master, a.constData(), size_t(a.size())) < 0)
                    return;
            }
        }
    }
};

fuzz::LinkEnv *g_env = nullptr;
Flash *g_flash = nullptr;
boardlink::FrameLink *g_link = nullptr;
Board *g_board = nullptr;
boardlink::Bootloader *g_boot = nullptr;

// The state a new Bootloader starts with, on the one made at start: its
// flash image is half a megabyte, which a new one per input would allocate
// and clear again, most of the time an input takes under the sanitizers.
// The dialogue the last input opened was left before it returned.
boardlink::Bootloader &freshBootloader()
{
    boardlink::Bootloader &boot = *g_boot;
    boot.ProgramSize = 0;
    boot.DeviceType = 0;
    boot.DeviceCode = 0;
    boot.BlockSize = 0;
    boot.LoaderVersion = 0;
    boot.EepromMode = false;
    boot.UpdateSucceeded = false;
    boot.FlashFileAge.reset();
    boot.FirmwareFileName.clear();
    boot.FirmwareInitialDir.clear();
    return boot;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static int appArgc = 1;
    static char appName[] = "fuzz_bootloader_answers";
    static char *appArgv[] = {appName, nullptr};
    new QCoreApplication(appArgc, appArgv);
    platform::SetDialogProvider(new platform::ScriptedDialogs);
    // The dialogue's pauses shrink to a few microseconds; the answers still
    // arrive through the event loop as the board's would.
    platform::SetDelayScale(0.0005);

    g_board = new Board;
    int slave = -1;
    char name[256] = {};
    if (::openpty(&g_board->master, &slave, name, nullptr, nullptr) != 0)
        fuzz::Fail("no pseudo-terminal", __FILE__, __LINE__);
    // The program opens the line by its path; this end stays open meanwhile.
    termios raw{};
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
    ::fcntl(g_board->master, F_SETFL, ::fcntl(g_board->master, F_GETFL) | O_NONBLOCK);
    auto *notifier = new QSocketNotifier(g_board->master, QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, [] { g_board->read(); });

    g_env = new fuzz::LinkEnv(QString::fromLocal8Bit(name));
    g_flash = new Flash;
    g_flash->saveTo = fuzz::ScratchFile(QStringLiteral("lens.cid")).Path();
    g_link = new boardlink::FrameLink(g_env);
    g_link->ComPort1.SetPort(g_env->port);
    g_boot = new boardlink::Bootloader(*g_link, g_flash);
    fuzz::CloseAtExit(g_link);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    g_board->answers.clear();
    for (std::size_t at = 1; at + 2 <= size;) {
        const std::uint8_t command = data[at];
        const std::size_t n = std::min<std::size_t>(data[at + 1], size - at - 2);
        g_board->answers[command].push_back(QByteArray(reinterpret_cast<const char *>(data + at + 2), qsizetype(n)));
        at += 2 + n;
    }

    boardlink::Bootloader &boot = freshBootloader();
    boot.FirmwareFileName = data[0] & 0x80 ? QStringLiteral("/fw/Way-Board_V2.hex") : QStringLiteral("/fw/HB.hex");
    boot.FlashImage.assign(boardlink::kFlashImageSize, 0xFF);
    boot.ProgramSize = std::uint32_t(data[0] & 0x7F) * 64;
    if (boot.ConnectBootloader(false)) {
        FUZZ_CHECK(boot.BlockSize >= 1 && boot.BlockSize <= boardlink::Bootloader::kMaxBlockSize);
        FUZZ_CHECK(boot.DeviceType >= 1 && boot.DeviceType <= 13);
        boot.VerifyFlash(boot.ProgramSize);
        FUZZ_CHECK(g_link->RawRxCount < std::uint32_t(boardlink::kRawRxBufferSize));
        boot.EepromMode = true;
        boot.ReadFlashToFile(1024);
        boot.EepromMode = false;
    }
    FUZZ_CHECK(g_link->RawRxCount < std::uint32_t(boardlink::kRawRxBufferSize));
    boot.LeaveBootloader();
    // Whatever the board still sends belongs to this run.
    g_board->answers.clear();
    platform::ProcessMessages();
    g_board->read();
    g_link->ClearRawRx();
    return 0;
}
