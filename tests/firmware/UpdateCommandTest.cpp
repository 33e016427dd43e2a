// "Update Software (serial)..." end to end against the simulated boards,
// checked by reading back the simulator's memory.
#include "FirmwareTestSupport.h"

#include "link/protocol/RawDialogue.h"

#include <QDateTime>
#include <QTimer>

using namespace boardlink;
using fwtest::FlashFixture;
using Fault = sim::SimBootloader::Fault;

namespace {
class UpdateCommand : public FlashFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FlashFixture::SetUp());
        if (!fwtest::haveObjcopy())
            GTEST_SKIP() << "objcopy missing";
    }
    QString hexFile(const QString &name, const QByteArray &content)
    {
        QDir().mkpath(QFileInfo(path(name)).absolutePath());
        return fwtest::objcopyHex(dir.path(), name, content);
    }
    // The port is back with frames and terminal, the buttons and the hub are free.
    void expectReleased()
    {
        EXPECT_TRUE(link->ComPort1.HasLink(&link->ComDataPacket1));
        EXPECT_TRUE(flashEnv.terminalBound);
        EXPECT_TRUE(flashEnv.buttons);
        EXPECT_FALSE(flashEnv.FlashInProgress());
        EXPECT_FALSE(RawDialogueActive());
        EXPECT_EQ(link->ComPort1.GetBaudRate(), flashEnv.saved);
    }
};

TEST_F(UpdateCommand, FlashesTheHelmBoardBehindTheWayBoard)
{
    attach(3, 255);                 // the WayBoard at the port
    attach(7, 0);                   // the HelmBoard behind it
    const QByteArray content = fwtest::randomBytes(100000);
    const QString file = hexFile("Helm-Board_MEGA1284_V2.hex", content);
    dialogs.openNames.push_back(file);
    linkEnv.hubVisible = true;
    flashEnv.autoUpdate = true;
    link->LastFrameAddress = 1;

    boot->BFirmwareupdateClick();

    const auto &helm = sim->Devices[0];
    EXPECT_EQ(helm.flash.left(content.size()), content);
    EXPECT_EQ(helm.erases, 1);
    EXPECT_EQ(sim->Devices[255].erases, 0) << "the WayBoard passed the dialogue through";
    EXPECT_TRUE(boot->UpdateSucceeded);
    EXPECT_TRUE(flashEnv.autoTimer);
    EXPECT_EQ(link->LastFrameAddress, 255);
    EXPECT_EQ(flashEnv.recent, QStringList{file});
    EXPECT_EQ(boot->FirmwareInitialDir, dir.path());

    // The redirect bytes, then, 250 ms later, two 'u' frames with 0 to the WayBoard.
    EXPECT_TRUE(sim->RawLog.startsWith(QByteArray::fromHex("1b1b55aa000d")));
    ASSERT_GE(sim->Frames.size(), 3u);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(sim->Frames[k].letter, 'u');
        EXPECT_EQ(sim->Frames[k].address, 2);
        EXPECT_EQ(sim->Frames[k].payload.at(0), '\0');
    }
    // The simulator stamps bytes when it reads them; under load the magic may be
    // read late, so allow for that but still demand the pause.
    EXPECT_GE(sim->FrameTimes[0] - sim->MagicTime, 250 * platform::DelayScale() - 50);
    EXPECT_EQ(sim->Frames[2].letter, 'R');

    const QByteArray t = linkEnv.terminalText;
    EXPECT_TRUE(t.contains("Flashprogramm - Update\n\r============================")) << t.toStdString();
    EXPECT_TRUE(t.contains("\n\rProgramsize: 100000 Bytes"));
    EXPECT_TRUE(t.contains("\n\rErasing flash...OK"));
    EXPECT_TRUE(t.contains("\rTransmitting data........OK\n\rReset..."));
    EXPECT_EQ(flashEnv.lines[3], "Programming...");
    EXPECT_TRUE(linkEnv.hubTimer);
    expectReleased();
}

TEST_F(UpdateCommand, FlashesTheWayBoardAtTheHighestSpeedAndRestoresTheUsersSpeed)
{
    auto &way = attach(3, 255);
    way.version = "30";
    flashEnv.highest = true;
    const QByteArray content = fwtest::randomBytes(300000, 11);
    const QString file = hexFile("Way-Board_V3.hex", content);
    dialogs.openNames.push_back(file);

    boot->BFirmwareupdateClick();

    EXPECT_EQ(sim->Devices[255].flash.left(content.size()), content);
    EXPECT_EQ(sim->Devices[255].eraseSize, 300000u);
    EXPECT_EQ(sim->LastOf('B')->lineSpeed, 256000);
    EXPECT_EQ(sim->Pty.LineSpeed(), 57600);
    EXPECT_EQ(std::uint8_t(sim->Frames[0].payload.at(0)), 255);
    EXPECT_TRUE(boot->UpdateSucceeded);
    expectReleased();
}

TEST_F(UpdateCommand, VerifiesAvrBoardsByReadBack)
{
    attach(2);
    const QByteArray content = fwtest::randomBytes(5000, 5);
    dialogs.openNames.push_back(hexFile("MEGA644_fw.hex", content));
    boot->BFirmwareupdateClick();
    EXPECT_EQ(sim->Devices[255].flash.left(content.size()), content);
    EXPECT_EQ(sim->CountOf('g'), 20);
    EXPECT_TRUE(linkEnv.terminalText.contains("\n\rVerifying data"));
    EXPECT_TRUE(boot->UpdateSucceeded);

    // "AVR Program Verify" unticked: no read-back.
    sim->Commands.clear();
    flashEnv.verify = false;
    dialogs.openNames.push_back(boot->FirmwareFileName);
    boot->BFirmwareupdateClick();
    EXPECT_EQ(sim->CountOf('g'), 0);
    expectReleased();

    // A container's flash holds what the board made of its records, never
    // the file's bytes: its records' answers are its check.
    sim->Commands.clear();
    flashEnv.verify = true;
    boot->UpdateSucceeded = false;
    linkEnv.terminalText.clear();
    QFile f(path("MEGA644_fw.svx"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("00 03 45 43 65\n00 00\n");
    f.close();
    dialogs.openNames.push_back(f.fileName());
    boot->BFirmwareupdateClick();
    EXPECT_EQ(sim->CountOf('g'), 0);
    EXPECT_TRUE(linkEnv.terminalText.contains(
        "Transmitting data........OK\n\rA container is checked by the board as it takes it, not read back.\n\rReset..."))
        << linkEnv.terminalText.toStdString();
    EXPECT_TRUE(boot->UpdateSucceeded);
    expectReleased();
}

TEST_F(UpdateCommand, EveryFailureEndsWithItsMessageAndAUsableProgram)
{
    struct Case {
        const char *name;
        QString file;          // relative; "-" for a damaged file
        std::vector<sim::SimBootloader::FaultRule> faults;
        bool bootloaderPresent;
        const char *terminalText;
        const char *message;
        bool resetSent;
    };
    const std::vector<Case> cases = {
        {"a bootloader file", "Bootloader/MEGA1284_boot.hex", {}, true, "", "Ein Bootloader muss mit einem ISP-Programm übertragen werden!", false},
        {"a damaged file", "-", {}, true, "Checksum error in line 1", nullptr, false},
        {"no bootloader", "MEGA1284.hex", {}, false, "\n\rTIMEOUT!", "Update failed.", true},
        {"erase not answered", "MEGA1284.hex", {{'e', 0, Fault::Silent}}, true, "ERROR\n\rReset...", nullptr, true},
        {"block CRC error", "MEGA1284.hex", {{'B', 3, Fault::CrcError}}, true, ".CRC-ERROR.ERROR", nullptr, true},
        {"verify mismatch", "MEGA644.hex", {{'g', 1, Fault::Garbage}}, true, " Pos 0: ", nullptr, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim->Devices.clear();
        if (c.bootloaderPresent)
            attach(QString(c.file).contains("644") ? 2 : 7);
        sim->Faults = c.faults;
        const int resets = sim->Resets;
        dialogs.messages.clear();
        linkEnv.terminalText.clear();
        boot->UpdateSucceeded = false;
        QString file;
        if (c.file == "-") {
            file = path("MEGA1284_damaged.hex");
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(":0100000055AB\r\n:00000001FF\r\n");
        } else {
            file = hexFile(c.file, fwtest::randomBytes(3000));
        }
        dialogs.openNames.push_back(file);
        // The full wake-up of an absent bootloader runs on a shorter clock.
        platform::SetDelayScale(c.bootloaderPresent ? 0.2 : 0.02);
        boot->BFirmwareupdateClick();
        platform::SetDelayScale(0.2);
        EXPECT_TRUE(linkEnv.terminalText.contains(c.terminalText)) << linkEnv.terminalText.toStdString();
        if (c.message) {
            EXPECT_TRUE(messageShown(QString::fromUtf8(c.message)));
        }
        EXPECT_EQ(sim->Resets > resets, c.resetSent);
        EXPECT_FALSE(boot->UpdateSucceeded);
        expectReleased();
    }
}

TEST_F(UpdateCommand, DoesNothingWithoutAPortOrInsideAnotherDialogue)
{
    attach(7);
    boardlink::Needs().SetFlashInProgress(true);
    linkEnv.port.clear();
    boot->BFirmwareupdateClick();
    EXPECT_FALSE(flashEnv.FlashInProgress()) << "the hub is released";
    EXPECT_TRUE(sim->RawLog.isEmpty());

    // A second update asked for while a dialogue holds the port does nothing.
    linkEnv.port = sim->DevicePath();
    const QString file = hexFile("MEGA1284.hex", fwtest::randomBytes(2000));
    dialogs.openNames.push_back(file);
    int nestedAsked = -1;
    bool activeDuring = false;
    QTimer::singleShot(150, [&] {
        activeDuring = RawDialogueActive();
        const std::size_t queued = dialogs.openNames.size();
        dialogs.openNames.push_back(file);
        boot->BFirmwareupdateClick();
        boot->MRUManager1Click(file);
        nestedAsked = int(queued + 1 - dialogs.openNames.size());
        dialogs.openNames.clear();
    });
    boot->BFirmwareupdateClick();
    EXPECT_TRUE(activeDuring);
    EXPECT_EQ(nestedAsked, 0);
    EXPECT_EQ(sim->Resets, 1);
    EXPECT_TRUE(boot->UpdateSucceeded);
    expectReleased();

    // A cancelled dialog: the watch stays stopped, nothing goes out.
    flashEnv.autoTimer = true;
    const qsizetype sent = sim->RawLog.size();
    boot->BFirmwareupdateClick();
    EXPECT_FALSE(flashEnv.autoTimer);
    EXPECT_EQ(sim->RawLog.size(), sent);
    expectReleased();
}

TEST_F(UpdateCommand, RecentFilesFlashWithoutAskingOrAreRemoved)
{
    attach(7);
    const QByteArray content = fwtest::randomBytes(4000, 9);
    const QString file = hexFile("MEGA1284_recent.hex", content);
    flashEnv.recent = {file, path("gone.hex")};
    flashEnv.autoTimer = true;
    boot->MRUManager1Click(file);
    EXPECT_EQ(sim->Devices[255].flash.left(content.size()), content);
    EXPECT_TRUE(dialogs.openNames.empty());
    EXPECT_FALSE(flashEnv.autoTimer);

    boot->MRUManager1Click(path("gone.hex"));
    EXPECT_TRUE(messageShown("File does not exists anymore. Filename removed from list..."));
    EXPECT_EQ(flashEnv.recent, QStringList{file});
}

TEST_F(UpdateCommand, TheWatchFlashesAChangedFileAgain)
{
    attach(7);
    const QString file = hexFile("MEGA1284_watch.hex", fwtest::randomBytes(1000, 1));
    dialogs.openNames.push_back(file);
    boot->BFirmwareupdateClick();
    ASSERT_TRUE(boot->UpdateSucceeded);
    const int resets = sim->Resets;
    boot->Timer1Timer();
    EXPECT_EQ(sim->Resets, resets) << "unchanged file";

    const QByteArray next = fwtest::randomBytes(1000, 2);
    ASSERT_EQ(hexFile("MEGA1284_watch.hex", next), file);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
    f.close();
    {
        // Inside another raw dialogue the change waits for a later tick.
        const RawDialogueScope other;
        boot->Timer1Timer();
        EXPECT_EQ(sim->Resets, resets);
        EXPECT_FALSE(flashEnv.FlashInProgress()) << "the hub is not paused for nothing";
    }
    // The first tick that sees the change notes the file; the next takes it
    // when it held still.
    boot->Timer1Timer();
    EXPECT_EQ(sim->Resets, resets);
    // The hub runs: it is paused and told so, and resumes afterwards.
    linkEnv.hubVisible = true;
    linkEnv.hubTimer = true;
    flashEnv.hubEnabledLog.clear();
    linkEnv.terminalText.clear();
    boot->Timer1Timer();
    EXPECT_EQ(sim->Resets, resets + 1);
    EXPECT_EQ(sim->Devices[255].flash.left(1000), next);
    EXPECT_EQ(flashEnv.hubEnabledLog, (QList<bool>{false, true}));
    EXPECT_EQ(flashEnv.lines[1], "--= Skyvane      =--");
    EXPECT_TRUE(linkEnv.terminalText.startsWith("\n\rStarting firmware update.....\n\r")) << linkEnv.terminalText.toStdString();
    EXPECT_TRUE(linkEnv.hubTimer);
    expectReleased();
}

TEST_F(UpdateCommand, APortThatWillNotOpenOrALostLineEndsInAFreePort)
{
    // The chosen device cannot be opened: the port's reason, the failure message.
    link->ComPort1.Close();
    link->ComPort1.SetPort(path("no-such-tty"));
    dialogs.openNames.push_back(hexFile("MEGA1284.hex", fwtest::randomBytes(1000)));
    boot->BFirmwareupdateClick();
    EXPECT_TRUE(messageShown("Update failed."));
    EXPECT_EQ(sim->Resets, 0);
    expectReleased();

    // The line goes away in the middle of the transfer.
    link->ComPort1.SetPort(sim->DevicePath());
    ASSERT_TRUE(link->ComPort1.Open());
    attach(7);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (sim->CountOf('B') >= 3) {
            watch.stop();
            sim->Stop();
        }
    });
    watch.start(1);
    linkEnv.terminalText.clear();
    dialogs.openNames.push_back(hexFile("MEGA1284_big.hex", fwtest::randomBytes(60000)));
    boot->BFirmwareupdateClick();
    EXPECT_TRUE(linkEnv.terminalText.contains("Reconnecting comport...")) << linkEnv.terminalText.toStdString();
    // The closing reset line comes in any case. Whether the loss shows at a
    // block (the port closed, no "ERROR") or only at the closing 'E' (after
    // "ERROR" and "Reset...") depends on when the write finds the line gone.
    EXPECT_TRUE(linkEnv.terminalText.contains("\n\rReset...")) << linkEnv.terminalText.toStdString();
    EXPECT_FALSE(linkEnv.terminalText.contains("Transmitting data........"));
    EXPECT_FALSE(boot->UpdateSucceeded);
    EXPECT_FALSE(link->PortFault);
    expectReleased();
}

TEST_F(UpdateCommand, AnExceptionStillLeavesTheBootloaderAtTheUsersSpeed)
{
    // The hub's display fails in the middle of the dialogue, at the raised speed.
    showLine = [this](int line, const QString &text) {
        flashEnv.lines[line] = text;
        if (text == "Programming...")
            throw std::runtime_error("out of memory");
    };
    flashEnv.highest = true;
    attach(3, 255).version = "30";
    dialogs.openNames.push_back(hexFile("Way-Board_V3.hex", fwtest::randomBytes(20000, 3)));

    EXPECT_THROW(boot->BFirmwareupdateClick(), std::runtime_error);

    ASSERT_EQ(sim->LastOf('e') ? sim->LastOf('e')->lineSpeed : 0, 256000);
    EXPECT_TRUE(letters().endsWith('E')) << letters().toStdString();
    EXPECT_EQ(sim->Pty.LineSpeed(), 57600);
    EXPECT_EQ(link->ComPort1.GetBaudRate(), flashEnv.saved);
    EXPECT_TRUE(link->ComPort1.HasLink(&link->ComDataPacket1));
    EXPECT_TRUE(flashEnv.terminalBound);
    EXPECT_TRUE(flashEnv.buttons);
    EXPECT_FALSE(flashEnv.FlashInProgress());
    EXPECT_FALSE(RawDialogueActive());
}

} // namespace

namespace {
// A file with nothing to flash, or a container the reader cannot take whole,
// never reaches the bootloader: the board is neither reset nor erased.
TEST_F(UpdateCommand, AFileWithNothingToFlashLeavesTheBoardAlone)
{
    struct Case {
        const char *file;
        QByteArray text;
        const char *message;
    };
    const Case cases[] = {
        {"MEGA1284_end.hex", ":00000001FF\r\n", "No data in file"},
        {"MEGA1284_empty.svx", " \r\n", "No data in file"},
        {"MEGA1284_text.svx", "nothing", "Unexpected character (n)"},
        {"MEGA1284_word.svx", "firmware", "Unexpected character (i)"},
        {"MEGA1284_cut.svx", "00 03 0A 0B 01 00 09 01 02", "runs past the end of the file"},
        {"MEGA1284_za.svx", "00 00", "No data in file"},
        {"MEGA1284_ends.svx", "00 00 00 00", "The record at byte 0 has length 0"},
        {"MEGA1284_early.svx", "00 02 AA BB 00 00 00 01 74 00 00", "The record at byte 4 has length 0"},
        {"MEGA1284_open.svx", "00 02 AA BB", "does not end with a record of length 0"},
    };
    attach(7);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        QFile f(path(c.file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.text);
        f.close();
        linkEnv.terminalText.clear();
        dialogs.openNames.push_back(f.fileName());
        boot->BFirmwareupdateClick();
        EXPECT_TRUE(linkEnv.terminalText.contains(c.message)) << linkEnv.terminalText.toStdString();
        EXPECT_FALSE(linkEnv.terminalText.contains("Programsize")) << linkEnv.terminalText.toStdString();
        EXPECT_TRUE(sim->RawLog.isEmpty()) << sim->RawLog.toHex().toStdString();
        EXPECT_EQ(sim->Resets, 0);
        EXPECT_EQ(sim->Devices[255].erases, 0);
        EXPECT_FALSE(boot->UpdateSucceeded);
        expectReleased();
    }
}

// A container through the button: its records, and then the bootloader at its
// commands again, where the leave command ends the dialogue.
TEST_F(UpdateCommand, FlashesAContainerAndLeavesTheBootloaderAtItsCommands)
{
    attach(7);
    QFile f(path("MEGA1284_fw.svx"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("00 03 45 43 65\n00 02 0D 45\n00 00\n");
    f.close();
    dialogs.openNames.push_back(f.fileName());
    boot->BFirmwareupdateClick();
    EXPECT_TRUE(boot->UpdateSucceeded) << linkEnv.terminalText.toStdString();
    const auto &records = sim->Devices[255].containerRecords;
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0], QByteArray::fromHex("0003454365"));
    EXPECT_EQ(records[1], QByteArray::fromHex("00020D45"));
    // Erase, the container, and the leave command taken as such.
    EXPECT_TRUE(letters().endsWith("eCE")) << letters().toStdString();
    EXPECT_FALSE(sim->InBootloader());
    expectReleased();
}

// A container through the button when the line or the board fails it, at
// the real pauses: the update ends in OK only when the board stored every
// record of the file once; otherwise it says what the board's state is.
TEST_F(UpdateCommand, AContainerEndsInOkOnlyWithEveryRecordStoredOnce)
{
    const auto records = [](std::initializer_list<int> lengths) {
        std::vector<QByteArray> out;
        quint32 seed = 20;
        for (int n : lengths)
            out.push_back(QByteArray(1, char(n >> 8)) + char(n) + fwtest::randomBytes(n, ++seed));
        return out;
    };
    enum Expect { Ok, Error, Either };
    struct Case {
        const char *name;
        std::vector<QByteArray> records;
        std::vector<sim::SimBootloader::FaultRule> faults;
        bool throttled;          // the line's own pace, 57600 baud
        Expect expect;           // Either: a late answer may still fall in a window a busy machine draws out
        const char *message;     // in the terminal
        std::size_t recordsSent; // without OK: each once, from the first
        int endsSent;            // records of length 0
    };
    const char *unknown = "\n\rNo answer to a record: the board's state is unknown. Run the update again.\n";
    const std::vector<Case> cases = {
        {"the first answer garbled", records({16, 5, 4}), {{'r', 1, Fault::Garbage}}, false, Error, unknown, 1, 0},
        {"the first answer late", records({16, 5, 4}), {{'r', 1, Fault::Late, 1200}}, false, Either, unknown, 1, 0},
        {"the end answer lost", records({16, 5, 4}), {{'r', 4, Fault::Silent}}, false, Error,
         "\n\rThe image was sent whole, but the board did not confirm its end.\n", 3, 1},
        {"a record of 6000 bytes at the line's pace", records({6000, 5}), {}, true, Ok, "", 2, 1},
        {"the end record refused once", records({16, 5, 4}), {{'r', 4, Fault::CrcError}}, false, Ok, ".CRC-ERROR.", 3, 2},
        {"the board chatters for three seconds", records({16, 5, 4}), {{'r', 1, Fault::Chatter, 3000}}, false, Error,
         unknown, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A board left taking records is powered off and on: a new one.
        link->ComPort1.Close();
        sim = std::make_unique<sim::SimBootloader>(path("tty"));
        ASSERT_TRUE(sim->Start());
        ASSERT_TRUE(link->ComPort1.Open());
        auto &board = attach(7);
        sim->Faults = c.faults;
        sim->Throttled = c.throttled;
        QByteArray bytes;
        for (const QByteArray &r : c.records)
            bytes += r;
        QFile f(path("MEGA1284_fw.svx"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write((bytes + QByteArray(2, '\0')).toHex(' '));
        f.close();
        linkEnv.terminalText.clear();
        boot->UpdateSucceeded = false;
        dialogs.openNames.push_back(f.fileName());
        boot->BFirmwareupdateClick();

        const QByteArray t = linkEnv.terminalText;
        const bool ok = boot->UpdateSucceeded;
        // The update ends on a quiet line: nothing the board says comes
        // after it.
        EXPECT_FALSE(sim->AnswersPending());
        if (c.expect != Either) {
            EXPECT_EQ(ok, c.expect == Ok) << t.toStdString();
        }
        EXPECT_EQ(t.contains("Transmitting data........OK"), ok) << t.toStdString();
        EXPECT_EQ(t.contains("ERROR\n\rReset..."), !ok) << t.toStdString();
        if (!ok || c.expect == Ok) {
            EXPECT_TRUE(t.contains(c.message)) << t.toStdString();
        }
        // What went over the line from 'C' to the leave command: nothing a
        // second time but a refused record.
        QByteArray sent = "C";
        for (std::size_t k = 0; k < (ok ? c.records.size() : c.recordsSent); ++k)
            sent += c.records[k];
        sent += QByteArray(2 * (ok ? std::max(c.endsSent, 1) : c.endsSent), '\0') + 'E';
        EXPECT_TRUE(sim->BootLog.endsWith(sent)) << sim->BootLog.right(sent.size() + 8).toHex().toStdString();
        if (ok) {
            EXPECT_TRUE(board.containerRecords == c.records) << board.containerRecords.size() << " records";
        }
        expectReleased();
    }
}

// "Auto Update" at the bootloader's level, its ticks called one by one.
class Watch : public UpdateCommand {
protected:
    // Local times; the base lies on an even second, so one second later is
    // the same two-second step of the packed file time.
    const QDateTime kBase = QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0));
    // A good update of a first build arms the watch; the file.
    QString armWatch()
    {
        attach(7);
        flashEnv.autoUpdate = true;
        const QString file = hexFile("MEGA1284_fw.hex", fwtest::randomBytes(2000, 1));
        setTime(file, kBase);
        dialogs.openNames.push_back(file);
        boot->BFirmwareupdateClick();
        EXPECT_EQ(erases(), 1);
        EXPECT_TRUE(flashEnv.autoTimer);
        return file;
    }
    static void setTime(const QString &file, const QDateTime &time)
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadWrite) || !f.setFileTime(time, QFileDevice::FileModificationTime))
            ADD_FAILURE() << "cannot set the time of " << file.toStdString();
    }
    // The HEX text of a build.
    QByteArray hexText(const QByteArray &content)
    {
        QFile f(fwtest::objcopyHex(dir.path(), "build.hex", content));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    int erases() { return sim->Devices[255].erases; }
    const QByteArray &flash() { return sim->Devices[255].flash; }
};

// A build that writes the watched file while the watch ticks: nothing is
// read until the file stands still, then the finished file is flashed once.
TEST_F(Watch, TakesARebuildOnlyOnceItStandsStill)
{
    const QString file = armWatch();
    const QByteArray b = fwtest::randomBytes(3000, 2);
    const QByteArray text = hexText(b);
    ASSERT_FALSE(text.isEmpty());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered));
    const qsizetype third = text.size() / 3;
    for (const QByteArray &part : {text.left(third), text.mid(third, third), text.mid(2 * third)}) {
        f.write(part);
        boot->Timer1Timer();
        EXPECT_EQ(erases(), 1) << "flashed while written";
    }
    f.close();
    boot->Timer1Timer();
    EXPECT_FALSE(linkEnv.terminalText.contains("FILE damaged")) << linkEnv.terminalText.toStdString();
    EXPECT_EQ(erases(), 2);
    EXPECT_EQ(flash().left(b.size()), b);
    EXPECT_TRUE(flashEnv.autoTimer);
    for (int k = 0; k < 3; ++k)
        boot->Timer1Timer();
    EXPECT_EQ(erases(), 2) << "the same build flashed again";
    expectReleased();
}

// A re-flash that meets the file still being written refuses it and leaves
// the watch running: the next ticks take the finished file, even one whose
// packed time has not moved.
TEST_F(Watch, TakesAFileRefusedAsChangedAgainAtTheNextTicks)
{
    const QString file = armWatch();
    // The unknown record is reported once the file is read: the build writes
    // again just then.
    QByteArray first = hexText(fwtest::randomBytes(2000, 2));
    first.insert(0, ":020000060102F5\r\n");
    const QByteArray c = fwtest::randomBytes(2500, 3);
    const QByteArray finished = hexText(c);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(first);
    }
    setTime(file, kBase.addSecs(60));
    bool rewritten = false;
    linkEnv.written = [&](const QByteArray &text) {
        if (rewritten || !text.contains("Unknown record type"))
            return;
        rewritten = true;
        QFile f(file);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(finished);
        f.close();
        setTime(file, kBase.addSecs(61));
    };
    boot->Timer1Timer();
    boot->Timer1Timer();
    ASSERT_TRUE(rewritten);
    EXPECT_TRUE(linkEnv.terminalText.contains("\r\nThe file changed while it was read - ERROR!\r\n"))
        << linkEnv.terminalText.toStdString();
    EXPECT_EQ(erases(), 1);
    EXPECT_TRUE(flashEnv.autoTimer) << "the watch stopped";
    expectReleased();

    boot->Timer1Timer();
    boot->Timer1Timer();
    EXPECT_EQ(erases(), 2);
    EXPECT_EQ(flash().left(c.size()), c);
    boot->Timer1Timer();
    boot->Timer1Timer();
    EXPECT_EQ(erases(), 2);
}
} // namespace
