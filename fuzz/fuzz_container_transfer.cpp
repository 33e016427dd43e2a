// A container file from the reader to the board, judged against the file:
// every container the reader takes is sent with SendContainerImage to the
// simulated bootloader of the tests, which runs in this process on the far
// end of a pseudo-terminal.
//
// Input: four bytes, then the text of the ".svx" file. Bytes 0 and 1 (high
// first) choose where a copy of the file is cut; byte 2 chooses what the line
// does wrong in a third transfer (0: nothing, 1: an answer lost, 2: garbled,
// 3: late, 4: 0x22, 5: a byte dropped on the way to the board), byte 3 where.
//
// Checks, for every file the reader takes:
// - sent over a sound line, the transfer succeeds; the bootloader received
//   'C' and then the file's bytes and nothing else, took them as the file's
//   records, saw no command after 'C', and is back in command mode with
//   nothing left over. The bootloader answers at once, but the line is the
//   kernel's: a run that breaks this is run again at the program's real
//   pauses, and only a break that stays is a finding;
// - the file cut at the chosen place is refused or sends exactly the whole
//   file's records;
// - over the faulty line, the transfer ends in success only if the board
//   stored exactly the file's records, each once.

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

using Fault = sim::SimBootloader::Fault;

// The pauses shrink to nothing; the acknowledgement waits still poll.
constexpr double kFastScale = 0.0005;
constexpr double kRealScale = 1.0;
// A late answer comes this much after the board took the record.
constexpr int kLateMs = 3;
constexpr std::size_t kControlBytes = 4;

fuzz::LinkEnv *g_env = nullptr;
boardlink::FrameLink *g_link = nullptr;
boardlink::Bootloader *g_boot = nullptr;
sim::SimBootloader *g_sim = nullptr;
fuzz::ScratchFile *g_file = nullptr;
// FUZZ_STATS set: how many containers went to the board, how many of them
// ran again at the real pauses, and how many cut copies were taken, printed
// at the end.
long long g_sent = 0;
long long g_again = 0;
long long g_cutsTaken = 0;

// What the bootloader made of one transfer.
struct Outcome {
    bool sent = false;
    QByteArray received;                 // every byte, from 'C' on
    std::vector<QByteArray> records;     // the records it took, prefix included
    QByteArray commands;                 // the command letters it took
    bool commandMode = false;            // back from container mode
    QByteArray leftOver;                 // bytes it holds that are no whole command
};

// Lets late answers come and drops them: nothing of one transfer reaches
// the next.
void quietLine()
{
    FUZZ_CHECK(platform::WaitRealTime(1000, [] { return !g_sim->AnswersPending(); }));
    platform::ProcessMessages();
    g_link->ComPort1.ClearBuffer(true, false);
    g_link->ClearRawRx();
}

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
    quietLine();
    return o;
}

bool holds(const Outcome &o, const QByteArray &file, const std::vector<QByteArray> &records)
{
    return o.sent && o.received == 'C' + file && o.records == records && o.commands == "C" && o.commandMode &&
           o.leftOver.isEmpty();
}

// Sends the image read last over a sound line and checks it arrived whole.
void sendSound(const QByteArray &file, const std::vector<QByteArray> &records)
{
    g_sim->Faults.clear();
    g_sim->DroppedBytes.clear();
    ++g_sent;
    Outcome o = transfer(std::uint32_t(file.size()));
    if (!holds(o, file, records)) {
        ++g_again;
        // A late answer on a busy machine is taken for no answer; the real
        // pauses leave it time.
        platform::SetDelayScale(kRealScale);
        o = transfer(std::uint32_t(file.size()));
        platform::SetDelayScale(kFastScale);
    }
    FUZZ_CHECK(o.sent);
    FUZZ_CHECK(o.received == 'C' + file);
    FUZZ_CHECK(o.records == records);
    FUZZ_CHECK(o.commands == "C");
    FUZZ_CHECK(o.commandMode);
    FUZZ_CHECK(o.leftOver.isEmpty());
}

QByteArray imageRead()
{
    return QByteArray(reinterpret_cast<const char *>(g_boot->FlashImage.data()), qsizetype(g_boot->ProgramSize));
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
    // The line runs at the board's top speed, so that the bytes' time on it
    // stays short; the board takes them at whatever speed.
    g_sim->StrictSpeed = false;
    if (!g_sim->Start())
        fuzz::Fail("no pseudo-terminal", __FILE__, __LINE__);
    g_env = new fuzz::LinkEnv(g_sim->DevicePath());
    g_link = new boardlink::FrameLink(g_env);
    g_link->ComPort1.SetPort(g_env->port);
    g_link->ComPort1.SetBaudRate(platform::BaudRate::br256000);
    if (!g_link->ComPort1.Open())
        fuzz::Fail("the line does not open", __FILE__, __LINE__);
    fuzz::CloseAtExit(g_link);
    // The bootloader's raw dialogue: received bytes go to the raw buffer.
    g_link->ComDataPacket1.SetComPort(nullptr);

    if (qEnvironmentVariableIsSet("FUZZ_STATS"))
        std::atexit([] {
            std::fprintf(stderr, "containers sent: %lld, again at the real pauses: %lld, cut copies taken: %lld\n",
                         g_sent, g_again, g_cutsTaken);
        });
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
    if (size < kControlBytes)
        return 0;
    const std::size_t cutControl = std::size_t(data[0] << 8 | data[1]);
    const int faultKind = data[2] % 8;
    const int faultAt = data[3];
    const std::uint8_t *text = data + kControlBytes;
    const std::size_t textSize = size - kControlBytes;

    g_file->Write(text, textSize);
    if (!g_boot->ReadHexFile(g_file->Path()))
        return 0;
    FUZZ_CHECK(g_boot->ProgramSize > 0 && g_boot->ProgramSize <= boardlink::kFlashImageSize);
    const QByteArray file = imageRead();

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
    sendSound(file, records);

    // The file cut short, as a copy that broke off leaves it.
    const std::size_t cut = cutControl % textSize;
    g_file->Write(text, cut);
    if (g_boot->ReadHexFile(g_file->Path())) {
        ++g_cutsTaken;
        FUZZ_CHECK(imageRead() == file);
        sendSound(file, records);
    }
    g_file->Write(text, textSize);
    FUZZ_CHECK(g_boot->ReadHexFile(g_file->Path()));

    // Over a faulty line.
    g_sim->Faults.clear();
    g_sim->DroppedBytes.clear();
    const int occurrence = 1 + faultAt % int(records.size() + 1);   // the end record too
    switch (faultKind) {
    case 1: g_sim->Faults = {{'r', occurrence, Fault::Silent}}; break;
    case 2: g_sim->Faults = {{'r', occurrence, Fault::Garbage}}; break;
    case 3: g_sim->Faults = {{'r', occurrence, Fault::Late, kLateMs}}; break;
    case 4: g_sim->Faults = {{'r', occurrence, Fault::CrcError}}; break;
    case 5: g_sim->DroppedBytes = {1 + qint64(faultAt) * file.size() / 256}; break;   // after 'C'
    default: return 0;
    }
    const Outcome o = transfer(std::uint32_t(file.size()));
    g_sim->Faults.clear();
    g_sim->DroppedBytes.clear();
    if (o.sent)
        FUZZ_CHECK(o.records == records);
    return 0;
}
