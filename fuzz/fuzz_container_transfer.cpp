// A container file from the reader to the board: every container the reader
// takes is sent with SendContainerImage to the simulated bootloader of the
// tests, which runs in this process on the far end of a pseudo-terminal.
//
// Input: the text of the ".svx" file.
//
// Checks, for every container the reader takes: the transfer succeeds; the
// bootloader received 'C' and then the file's bytes and nothing else, took
// them as the file's records, saw no command after 'C', and is back in
// command mode with nothing left over. The bootloader answers at once, but
// the line is the kernel's: a run that breaks an invariant is run again at
// the program's real pauses, and only a break that stays is a finding.

#include "FuzzLinkEnv.h"
#include "FuzzSupport.h"

#include "link/flash/Bootloader.h"
#include "link/protocol/FrameLink.h"
#include "platform/Delay.h"

#include "SimBootloader.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The pauses shrink to nothing; the acknowledgement waits still poll.
constexpr double kFastScale = 0.0005;
constexpr double kRealScale = 1.0;

fuzz::LinkEnv *g_env = nullptr;
boardlink::FrameLink *g_link = nullptr;
boardlink::Bootloader *g_boot = nullptr;
sim::SimBootloader *g_sim = nullptr;
fuzz::ScratchFile *g_file = nullptr;
// FUZZ_STATS set: how many containers went to the board, and how many of
// them ran again at the real pauses, printed at the end.
long long g_sent = 0;
long long g_again = 0;

// What the bootloader made of one transfer.
struct Outcome {
    bool sent = false;
    QByteArray received;                 // every byte, from 'C' on
    std::vector<QByteArray> records;     // the records it took, prefix included
    QByteArray commands;                 // the command letters it took
    bool commandMode = false;            // back from container mode
    QByteArray leftOver;                 // bytes it holds that are no whole command
};

Outcome transfer(std::uint32_t size)
{
    sim::SimBootloader &board = *g_sim;
    board.EnterBootloader();
    board.BootLog.clear();
    board.Commands.clear();
    board.Target()->containerRecords.clear();
    g_link->ClearRawRx();

    Outcome o;
    o.sent = g_boot->SendContainerImage(size);
    // Everything the program wrote has reached the bootloader.
    FUZZ_CHECK(board.Pty.ReadAllWritten(10000));
    o.received = board.BootLog;
    o.records = board.Target()->containerRecords;
    for (const auto &c : board.Commands)
        o.commands += c.letter;
    o.commandMode = board.InBootloader() && !board.InContainerMode();
    o.leftOver = board.Pending();
    // Answers still under way belong to this run.
    platform::ProcessMessages();
    g_link->ComPort1.ClearBuffer(true, false);
    return o;
}

bool holds(const Outcome &o, const QByteArray &file, const std::vector<QByteArray> &records)
{
    return o.sent && o.received == 'C' + file && o.records == records && o.commands == "C" && o.commandMode &&
           o.leftOver.isEmpty();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static int appArgc = 1;
    static char appName[] = "fuzz_container_transfer";
    static char *appArgv[] = {appName, nullptr};
    new QCoreApplication(appArgc, appArgv);
    platform::SetDelayScale(kFastScale);

    g_sim = new sim::SimBootloader;
    g_sim->Devices[255] = sim::SimBootloader::MakeDevice(9);
    if (!g_sim->Start())
        fuzz::Fail("no pseudo-terminal", __FILE__, __LINE__);
    g_env = new fuzz::LinkEnv(g_sim->DevicePath());
    g_link = new boardlink::FrameLink(g_env);
    g_link->ComPort1.SetPort(g_env->port);
    if (!g_link->ComPort1.Open())
        fuzz::Fail("the line does not open", __FILE__, __LINE__);
    fuzz::CloseAtExit(g_link);
    // The bootloader's raw dialogue: received bytes go to the raw buffer.
    g_link->ComDataPacket1.SetComPort(nullptr);

    if (qEnvironmentVariableIsSet("FUZZ_STATS"))
        std::atexit([] { std::fprintf(stderr, "containers sent: %lld, again at the real pauses: %lld\n", g_sent, g_again); });
    g_file = new fuzz::ScratchFile(QStringLiteral("firmware.svx"));
    g_boot = new boardlink::Bootloader(*g_link);
    g_boot->FirmwareFileName = g_file->Path();
    // An ARM board: the longest acknowledgement wait.
    g_boot->DeviceType = 9;
    g_boot->BlockSize = 1024;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    g_file->Write(data, size);
    if (!g_boot->ReadHexFile(g_file->Path()))
        return 0;
    const std::uint32_t programSize = g_boot->ProgramSize;
    FUZZ_CHECK(programSize > 0 && programSize <= boardlink::kFlashImageSize);
    const QByteArray file(reinterpret_cast<const char *>(g_boot->FlashImage.data()), qsizetype(programSize));

    // The file's records as a container defines them: records with bytes,
    // then the one of length 0, last. The bootloader keeps the records with
    // bytes.
    std::vector<QByteArray> records;
    qsizetype at = 0;
    for (;;) {
        FUZZ_CHECK(at + 2 <= file.size());
        const qsizetype length = std::uint8_t(file[at]) << 8 | std::uint8_t(file[at + 1]);
        FUZZ_CHECK(at + 2 + length <= file.size());
        if (length == 0)
            break;
        records.push_back(file.mid(at, 2 + length));
        at += 2 + length;
    }
    FUZZ_CHECK(!records.empty());
    FUZZ_CHECK(at + 2 == file.size());

    ++g_sent;
    Outcome o = transfer(programSize);
    if (!holds(o, file, records)) {
        ++g_again;
        // A late answer on a busy machine sends a record twice; the real
        // pauses leave it time.
        platform::SetDelayScale(kRealScale);
        o = transfer(programSize);
        platform::SetDelayScale(kFastScale);
    }
    FUZZ_CHECK(o.sent);
    FUZZ_CHECK(o.received == 'C' + file);
    FUZZ_CHECK(o.records == records);
    FUZZ_CHECK(o.commands == "C");
    FUZZ_CHECK(o.commandMode);
    FUZZ_CHECK(o.leftOver.isEmpty());
    return 0;
}
