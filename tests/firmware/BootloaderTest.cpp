// The bootloader dialogue against the simulated bootloader on a
// pseudo-terminal, judged by the bytes the simulator received.
#include "FirmwareTestSupport.h"

#include "link/protocol/RawDialogue.h"

#include "../support/LaterEvents.h"

#include <QTimer>

using namespace boardlink;
using fwtest::FlashFixture;
using Fault = sim::SimBootloader::Fault;

namespace {
// The exact bytes the simulator must receive first on every connect; tests that check what follows
// start their slice at its size.
const QByteArray kReset("\r#aR@S\r\r\r");
}

// Connects without a target hint and checks the whole handshake, what the terminal and the hub's
// display show, and that the port goes back to the frame link only once LeaveBootloader runs.
TEST_F(FlashFixture, ResetsWakesAndIdentifiesTheController)
{
    // attach replaces the simulated device at target 255 and returns it, so this test can tune it
    // before connecting.
    auto &dev = attach(7);
    // The simulated device ignores wake-ups until the fifth, so the dialogue has to keep repeating
    // them; WakeUps below confirms exactly five arrived.
    dev.wakeAfter = 5;
    boot->FirmwareFileName = path("fw.hex"); // no target hint
    boot->ProgramSize = 1000;
    ASSERT_TRUE(boot->ConnectBootloader(false));

    // RawLog holds every byte the simulator read. On failure it is printed as hex so the
    // divergence can be seen.
    EXPECT_TRUE(sim->RawLog.startsWith(kReset)) << sim->RawLog.toHex().toStdString();
    // Five wake-ups, no hint byte between them.
    EXPECT_EQ(sim->RawLog.mid(kReset.size(), 4), QByteArray("\x1B\xAA\x1B\xAA"));
    EXPECT_EQ(sim->WakeUps, 5);
    // letters() joins the command letters in the order the simulator took them, so this checks
    // both which commands were sent and their order.
    EXPECT_EQ(letters(), "tTVcb");
    EXPECT_EQ(boot->DeviceType, 7);
    EXPECT_EQ(boot->BlockSize, 256);
    // One dot of the first attempt, one after the pass, one after the loop.
    EXPECT_TRUE(linkEnv.terminalText.contains("(try to reset hardware and start bootloader)....OK")) << linkEnv.terminalText.toStdString();
    EXPECT_TRUE(linkEnv.terminalText.contains("\n\rController: MEGA1284 (HelmBoard)\n\rBootloader V1.2:1234\n\rBuffer: 256 Bytes"))
        << linkEnv.terminalText.toStdString();
    // With HighestTransferSpeed false by default, no speed switch runs, and the line stays at the
    // fixture's saved rate.
    EXPECT_EQ(sim->Pty.LineSpeed(), 57600);
    EXPECT_EQ(flashEnv.lines[3], "Connecting...");
    // The port stays taken until the caller leaves.
    EXPECT_FALSE(link->ComPort1.HasLink(&link->ComDataPacket1));
    EXPECT_FALSE(flashEnv.terminalBound);
    EXPECT_FALSE(flashEnv.buttons);
    EXPECT_TRUE(RawDialogueActive());
    // LeaveBootloader must undo every one of the three changes above and end the raw dialogue.
    boot->LeaveBootloader();
    EXPECT_TRUE(link->ComPort1.HasLink(&link->ComDataPacket1));
    EXPECT_TRUE(flashEnv.terminalBound && flashEnv.buttons);
    EXPECT_FALSE(RawDialogueActive());
    // The message passed with the expectation is shown only when the simulated device still
    // reports being in its bootloader.
    EXPECT_FALSE(sim->InBootloader()) << "'E' leaves the bootloader";
}

// The hint byte depends only on the file path, and not on the board attached.
TEST_F(FlashFixture, WritesTheTargetHintOfTheFileName)
{
    struct Case {
        const char *file;
        char hint;
    };
    // A hint of 0 means no hint is expected at all, as for the lower-case name.
    const Case cases[] = {
        {"MEGA1284/fw.hex", 1},          // a folder name counts
        {"Way-Board_V2.hex", 2},
        {"MEGA1284/Way-Board.hex", 1},   // the first pattern wins
        {"mega1284.hex", 0},             // case-sensitive
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        // A fresh device for each case, so wake-up and command counters never carry over between
        // rows.
        attach(7);
        // Cleared so the reset sequence sits at offset 0 again and the slice below lines up.
        sim->RawLog.clear();
        boot->FirmwareFileName = path(c.file);
        ASSERT_TRUE(boot->ConnectBootloader(false));
        // ZADU came after the first 0xAA: no hint in that attempt, then the
        // selection twice with the hint, then the device query.
        QByteArray expected("\x1B\xAA");
        // For "Way-Board_V2.hex" the expected bytes are 1B AA, then 1B AA 02 twice, then 't':
        // eight bytes in all. A zero hint leaves only the first pair before 't'.
        if (c.hint)
            expected += (QByteArray("\x1B\xAA") + c.hint).repeated(2);
        expected += 't';
        // The hex dump uses spaces so that single hint bytes stand out.
        EXPECT_EQ(sim->RawLog.mid(kReset.size(), expected.size()), expected) << sim->RawLog.toHex(' ').toStdString();
        boot->LeaveBootloader();
    }
}

// Unknown answers to 't' are retried up to five times in all. Only a known answer lets the
// dialogue go on to T, V and b.
TEST_F(FlashFixture, QueriesTheControllerUpToFiveTimes)
{
    struct Case {
        const char *name;
        std::vector<sim::SimBootloader::FaultRule> faults;
        bool ok;
        const char *text;
        const char *commands;
    };
    // In a FaultRule, the number picks which command of that letter is hit, counted from 1, with 0
    // meaning every one, as these rows read. So two hits give "tttTVb", and 0 gives five 't' and a
    // stop.
    const std::vector<Case> cases = {
        {"two unknown answers, then the MEGA644", {{'t', 1, Fault::Garbage}, {'t', 2, Fault::Garbage}}, true,
         "OK..\n\rController: MEGA644\n\rBootloader V1.2", "tttTVb"},
        {"five unknown answers", {{'t', 0, Fault::Garbage}}, false,
         "OK.....\n\rController: 3F 3F unknown - ABORT", "ttttt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        attach(2);
        // Faults is replaced whole, so no rule from the previous row stays active.
        sim->Faults = c.faults;
        sim->Commands.clear();
        linkEnv.terminalText.clear();
        dialogs.messages.clear();
        boot->FirmwareFileName = path("MEGA644.hex");
        // The failure row must also show the "Update failed." message. The next three checks tie
        // that, the terminal text and DeviceType to the outcome of this call.
        EXPECT_EQ(boot->ConnectBootloader(true), c.ok);
        EXPECT_TRUE(linkEnv.terminalText.contains(c.text)) << linkEnv.terminalText.toStdString();
        EXPECT_EQ(letters(), c.commands);
        EXPECT_EQ(messageShown("Update failed."), !c.ok);
        // A rejected controller leaves DeviceType at 0, so later steps cannot run on a
        // half-identified board.
        EXPECT_EQ(boot->DeviceType, c.ok ? 2 : 0);
        boot->LeaveBootloader();
    }
}

// The 'c' query depends on the version answered to 'V': "04" skips it, "05" sends it. A short
// answer to 'c' drops the ":1234" suffix but does not fail the connect.
TEST_F(FlashFixture, AsksForTheWordFromLoaderVersionFiveAndShowsOnlyATwoByteAnswer)
{
    struct Case {
        QByteArray version;
        std::vector<sim::SimBootloader::FaultRule> faults;
        const char *commands;
        const char *text;
    };
    const std::vector<Case> cases = {
        {"04", {}, "tTVb", "\n\rBootloader V0.4\n\rBuffer: 256 Bytes"},
        {"05", {}, "tTVcb", "\n\rBootloader V0.5:1234\n\rBuffer: 256 Bytes"},
        {"05", {{'c', 0, Fault::Short}}, "tTVcb", "\n\rBootloader V0.5\n\rBuffer: 256 Bytes"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // The version string set here is what the simulated device answers to 'V'.
        attach(7).version = c.version;
        sim->Faults = c.faults;
        sim->Commands.clear();
        linkEnv.terminalText.clear();
        boot->FirmwareFileName = path("MEGA1284.hex");
        ASSERT_TRUE(boot->ConnectBootloader(true));
        EXPECT_EQ(letters(), c.commands);
        EXPECT_TRUE(linkEnv.terminalText.contains(c.text)) << linkEnv.terminalText.toStdString();
        boot->LeaveBootloader();
    }
}

TEST_F(FlashFixture, ChecksSizeLimitAndFileName)
{
    // objcopy builds the HEX fixtures; without it the test is skipped rather than failed.
    if (!fwtest::haveObjcopy())
        GTEST_SKIP() << "objcopy missing";
    struct Case {
        int type;
        int size;
        const char *name;
        bool ok;
        const char *text;
    };
    // 129024 bytes is accepted and one byte more is refused. The last three rows check the file
    // name against the controller type; "mega644.hex" fails on type 2 and shows the mismatch.
    const Case cases[] = {
        {7, 129024, "MEGA1284_fits.hex", true, "\n\rBuffer: 256 Bytes"},
        {7, 129025, "MEGA1284_big.hex", false, "\n\rERROR: Programsize > 129024 Bytes !!!"},
        {12, 100, "MEGA1284_telemetry.hex", false, "\n\rERROR: Controllertype mismatch !"},
        {12, 100, "I2C_Telemetry.hex", true, "\n\rController: MEGA1284 (Telemetry)"},
        {2, 100, "mega644.hex", false, "\n\rERROR: Controllertype mismatch !"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        attach(c.type);
        sim->Commands.clear();
        linkEnv.terminalText.clear();
        dialogs.messages.clear();
        // Random bytes of the row's size go through a real HEX file. If objcopy fails the path is
        // empty, and the ReadHexFile assertion stops the row.
        boot->FirmwareFileName = fwtest::objcopyHex(dir.path(), c.name, fwtest::randomBytes(c.size));
        ASSERT_TRUE(boot->ReadHexFile(boot->FirmwareFileName));
        // ProgramSize must come out as exactly the byte count put into the file, so the limit
        // check sees 129024 or 129025.
        EXPECT_EQ(boot->ProgramSize, std::uint32_t(c.size));
        EXPECT_EQ(boot->ConnectBootloader(true), c.ok);
        EXPECT_TRUE(linkEnv.terminalText.contains(c.text)) << linkEnv.terminalText.toStdString();
        EXPECT_EQ(messageShown("Update failed."), !c.ok);
        if (!c.ok) {
            EXPECT_EQ(boot->DeviceType, 0);
            // A refused file stops right after the answer to 't': no T, V or b.
            EXPECT_EQ(letters(), "t") << "nothing after a refusal";
        }
        boot->LeaveBootloader();
    }
}

// With "highest" ticked, the switch command and the rate depend on the controller type and the
// loader version. An unconfirmed switch falls back to the user's rate and the connect still
// succeeds.
TEST_F(FlashFixture, SwitchesToTheHigherSpeedTheBootloaderAllows)
{
    struct Case {
        int type;
        QByteArray version;
        bool speedH;
        int speedBeforeB;
        const char *commands;
        const char *text;
    };
    // speedBeforeB is the line speed at which 'b' must arrive: the switch has to finish before the
    // block-size query.
    const Case cases[] = {
        {3, "02", true, 115200, "tTVHTb", "\n\rSwitching to higher baudrate...OK"},
        {3, "30", true, 256000, "tTVhTb", "\n\rSwitching to higher baudrate...OK"},
        {13, "30", true, 256000, "tTVchTb", "\n\rSwitching to higher baudrate...OK"},
        {3, "01", true, 57600, "tTVb", "\n\rBuffer: 1024 Bytes"},
        // Not confirmed: back to the speed the user chose, and on.
        {3, "02", false, 57600, "tTVHb", "ERROR\n\rBuffer: 1024 Bytes"},
    };
    // Set once for every row and cleared only for the final check below.
    flashEnv.highest = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.commands);
        auto &dev = attach(c.type);
        dev.version = c.version;
        // speedH says whether the simulated device confirms the switch; the last row sets it false
        // to force the fallback.
        dev.speedH = c.speedH;
        sim->Commands.clear();
        linkEnv.terminalText.clear();
        boot->FirmwareFileName = path("Way-Board_MEGA1284.hex");
        ASSERT_TRUE(boot->ConnectBootloader(true)) << linkEnv.terminalText.toStdString();
        EXPECT_EQ(letters(), c.commands) << sim->BootLog.toHex(' ').toStdString();
        // LastOf('b') records the speed at which the simulator received 'b', which shows the query
        // ran after the switch.
        EXPECT_EQ(sim->LastOf('b')->lineSpeed, c.speedBeforeB);
        EXPECT_EQ(sim->Pty.LineSpeed(), c.speedBeforeB);
        EXPECT_TRUE(linkEnv.terminalText.contains(c.text)) << linkEnv.terminalText.toStdString();
        boot->LeaveBootloader();
        // Leaving must always restore 57600, even after a switch to 256000.
        EXPECT_EQ(sim->Pty.LineSpeed(), 57600);
    }
    // Unticked: no switch at all.
    flashEnv.highest = false;
    sim->Commands.clear();
    // Version "30" would switch if ticked, so the plain "tTVb" proves the option alone blocks the
    // switch.
    attach(3).version = "30";
    ASSERT_TRUE(boot->ConnectBootloader(true));
    EXPECT_EQ(letters(), "tTVb");
    boot->LeaveBootloader();
}

// Each row must fail with its own message and leave BlockSize at 0, although the raw buffer starts
// with stale bytes.
TEST_F(FlashFixture, RefusesBlockSizesItCannotUseAndNeverReadsStaleAnswers)
{
    struct Case {
        const char *name;
        int blockSize;
        sim::SimBootloader::FaultRule fault;
        const char *text;
    };
    // In the first two rows the fault field is only a placeholder; the refusal comes from the
    // block size the device reports.
    const Case cases[] = {
        {"block size 0", 0, {'-', 0, Fault::Silent}, "\n\rTransmit-Buffer: not supportet - ABORT"},
        {"block size beyond the raw buffer", 2100, {'-', 0, Fault::Silent}, "\n\rTransmit-Buffer: not supportet - ABORT"},
        {"short answer to b", 256, {'b', 0, Fault::Short}, "\n\rTransmit-Buffer: not supportet - ABORT"},
        {"no answer to b", 256, {'b', 0, Fault::Silent}, "\n\rTransmit-Buffer: not supportet - ABORT"},
        {"short answer to V", 256, {'V', 0, Fault::Short}, "\n\rBootloader version: no answer - ABORT"},
        {"no answer to V", 256, {'V', 0, Fault::Silent}, "\n\rBootloader version: no answer - ABORT"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        attach(7).blockSize = c.blockSize;
        sim->Faults = {c.fault};
        linkEnv.terminalText.clear();
        dialogs.messages.clear();
        boot->FirmwareFileName = path("MEGA1284.hex");
        // Stale bytes that a careless reader would take for the answer.
        std::memcpy(link->RawRxBuffer, "Y\x01\x00" "12", 5);
        EXPECT_FALSE(boot->ConnectBootloader(true));
        EXPECT_TRUE(linkEnv.terminalText.contains(c.text)) << linkEnv.terminalText.toStdString();
        EXPECT_TRUE(messageShown("Update failed."));
        // BlockSize stays 0 on every refusal, so no later transfer can use it.
        EXPECT_EQ(boot->BlockSize, 0);
        boot->LeaveBootloader();
    }
}

// Blocks from the second upward go in address order, and block 0 is sent last, each preceded by an
// 'A' carrying its address.
TEST_F(FlashFixture, SendsBlocksInTheirOrderWithBlockZeroLast)
{
    struct Case {
        int blockSize;
        std::uint32_t size;
        QByteArray firstAddress;
        std::vector<std::uint32_t> addresses;
    };
    // firstAddress is the argument of the opening 'A', matching the first entry of addresses. The
    // size-100 row has only block 0.
    const Case cases[] = {
        {256, 1000, QByteArray("\x01\x00", 2), {256, 512, 768, 0}},
        {1000, 2500, QByteArray("\x03\xE8", 2), {1000, 2000, 0}},
        {256, 100, QByteArray("\x01\x00", 2), {0}},
        {256, 512, QByteArray("\x01\x00", 2), {256, 0}},
    };
    const QByteArray content = fwtest::randomBytes(2500);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        auto &dev = attach(7);
        dev.blockSize = c.blockSize;
        boot->FirmwareFileName = path("MEGA1284.hex");
        // The image is zeroed before copying so bytes from a longer earlier row cannot reach the
        // device.
        std::fill(boot->FlashImage.begin(), boot->FlashImage.end(), 0);
        std::copy(content.begin(), content.begin() + c.size, boot->FlashImage.begin());
        boot->ProgramSize = c.size;
        ASSERT_TRUE(boot->ConnectBootloader(true));
        sim->Commands.clear();
        ASSERT_TRUE(boot->ProgramFlash(c.size));
        // For four addresses this builds "ABBBAB"; for one address, "AAB": a single 'A', no B,
        // then the final "AB" for block 0.
        QByteArray expected = "A" + QByteArray(c.addresses.size() - 1, 'B') + "AB";
        EXPECT_EQ(letters(), expected);
        EXPECT_EQ(sim->Commands.front().args, c.firstAddress);
        // The last 'A' carries a zero address, which is where block 0 is written.
        EXPECT_EQ(sim->LastOf('A')->args, QByteArray("\0\0", 2));
        // 255 is attach's default target, where the simulated device sits.
        auto &d = sim->Devices[255];
        EXPECT_EQ(d.blockAddresses, c.addresses);
        EXPECT_EQ(d.crcErrors, 0);
        // Only the first size bytes are compared; the rest of the device flash is outside the
        // program.
        EXPECT_EQ(d.flash.left(int(c.size)), content.left(int(c.size)));
        // Block 0 came last: the hub's display ends on its progress.
        EXPECT_EQ(flashEnv.lines[4], "Progress:   0%");
        boot->LeaveBootloader();
    }
}

// On type 7 each block ends in a two-byte trailer, type 2 has none, and an answer of 0x22 stops
// the transfer.
TEST_F(FlashFixture, BlocksCarryTheCrcTrailerAndA22AbortsTheTransfer)
{
    attach(7);
    boot->FirmwareFileName = path("MEGA1284.hex");
    // An all-0xFF image of 1024 bytes gives a block whose bytes, and so its trailer, are known in
    // advance.
    std::fill(boot->FlashImage.begin(), boot->FlashImage.begin() + 1024, 0xFF);
    boot->ProgramSize = 1024;
    ASSERT_TRUE(boot->ConnectBootloader(true));
    // Only bytes sent after connecting are searched, so the handshake cannot produce a match.
    const qsizetype before = sim->RawLog.size();
    ASSERT_TRUE(boot->ProgramFlash(256));
    // The block frame: 'B', two bytes, 'F', 256 data bytes and the two trailer bytes this test
    // expects.
    const QByteArray block = QByteArray("B\x01\x00" "F", 4) + QByteArray(256, char(0xFF)) + QByteArray("\x5B\x2F");
    EXPECT_TRUE(sim->RawLog.mid(before).contains(block));
    boot->LeaveBootloader();

    // No trailer for the plain AVR types.
    attach(2);
    boot->FirmwareFileName = path("MEGA644.hex");
    ASSERT_TRUE(boot->ConnectBootloader(true));
    const qsizetype before2 = sim->RawLog.size();
    ASSERT_TRUE(boot->ProgramFlash(512));
    const QByteArray tail = sim->RawLog.mid(before2);
    // For type 2 the 256 data bytes are followed directly by the next command's 'A'.
    EXPECT_TRUE(tail.contains(QByteArray("B\x01\x00" "F", 4) + QByteArray(256, char(0xFF)) + "A"));
    boot->LeaveBootloader();

    // The bootloader answers 0x22 to the second block: the transfer stops there.
    attach(7);
    // Only the second 'B' is answered with a CRC error.
    sim->Faults = {{'B', 2, Fault::CrcError}};
    boot->FirmwareFileName = path("MEGA1284.hex");
    linkEnv.terminalText.clear();
    ASSERT_TRUE(boot->ConnectBootloader(true));
    sim->Commands.clear();
    EXPECT_FALSE(boot->ProgramFlash(1024));
    // The transfer stops after the failing block: no third block and no final "AB".
    EXPECT_EQ(letters(), "ABB");
    EXPECT_TRUE(linkEnv.terminalText.contains(".CRC-ERROR.")) << linkEnv.terminalText.toStdString();
    boot->LeaveBootloader();
}

// For type 9 the erase sends ProgramSize along, and the simulator records the size and a single
// erase.
TEST_F(FlashFixture, ErasesArmControllersWithTheirSizeFirst)
{
    auto &dev = attach(9);
    boot->FirmwareFileName = path("view.hex");
    boot->ProgramSize = 74565;
    ASSERT_TRUE(boot->ConnectBootloader(true));
    const qsizetype before = sim->RawLog.size();
    ASSERT_TRUE(boot->EraseFlash());
    // The raw bytes after connecting must be exactly this erase frame, with nothing before or
    // after it.
    EXPECT_EQ(sim->RawLog.mid(before), QByteArray::fromHex("5801234565"));
    EXPECT_EQ(sim->Devices[255].eraseSize, 74565u);
    EXPECT_EQ(sim->Devices[255].erases, 1);
    (void)dev;
    boot->LeaveBootloader();
}

TEST_F(FlashFixture, AnswersLateOrMissingEndTheWaitAsTheyShould)
{
    attach(7);
    boot->FirmwareFileName = path("MEGA1284.hex");
    boot->ProgramSize = 512;
    ASSERT_TRUE(boot->ConnectBootloader(true));
    // A late answer inside the acknowledgement window is taken.
    sim->Faults = {{'e', 1, Fault::Late, 30}};
    EXPECT_TRUE(boot->EraseFlash());
    // Silence, a wrong byte and an answer after the window fail.
    for (Fault f : {Fault::Silent, Fault::Garbage}) {
        sim->Faults = {{'e', 0, f}};
        EXPECT_FALSE(boot->EraseFlash());
    }
    // A delay of 3000 lies beyond the window, so the answer comes too late and the erase fails.
    sim->Faults = {{'e', 0, Fault::Late, 3000}};
    EXPECT_FALSE(boot->EraseFlash());
    boot->LeaveBootloader();
}

// Verification reads the flash back block by block and reports the first differing byte by its
// position inside the block.
TEST_F(FlashFixture, VerifiesByReadBackAndNamesTheFirstDifference)
{
    attach(2);
    boot->FirmwareFileName = path("MEGA644.hex");
    const QByteArray content = fwtest::randomBytes(700);
    std::copy(content.begin(), content.end(), boot->FlashImage.begin());
    boot->ProgramSize = 700;
    ASSERT_TRUE(boot->ConnectBootloader(true));
    ASSERT_TRUE(boot->EraseFlash());
    ASSERT_TRUE(boot->ProgramFlash(700));
    ASSERT_TRUE(boot->VerifyFlash(700));
    // 700 bytes in 256-byte blocks take three reads: 256, 256 and 188.
    EXPECT_EQ(sim->CountOf('g'), 3);

    auto &d = sim->Devices[255];
    // Offset 265 is position 9 of the second block; inverting that byte forces a difference there.
    d.flash[256 + 9] = char(~content[256 + 9]);
    linkEnv.terminalText.clear();
    EXPECT_FALSE(boot->VerifyFlash(700));
    // The message gives the image byte first, then the byte read back.
    const QString expected = QString::asprintf(" Pos 9: %02X != %02X ", std::uint8_t(content[265]), std::uint8_t(d.flash[265]));
    EXPECT_TRUE(linkEnv.terminalText.contains(expected.toLatin1())) << linkEnv.terminalText.toStdString();

    // A short read-back is a time-out, never a comparison with old bytes.
    d.flash[265] = content[265];
    // The flipped byte is restored first, so only a short 'g' answer can make this verify fail.
    sim->Faults = {{'g', 0, Fault::Short}};
    linkEnv.terminalText.clear();
    EXPECT_FALSE(boot->VerifyFlash(700));
    EXPECT_TRUE(linkEnv.terminalText.contains("TIMEOUT"));
    boot->LeaveBootloader();
}

// Records are read from a hex text file and sent one by one. A single CRC error repeats that
// record; a second one in a row ends the transfer.
TEST_F(FlashFixture, SendsContainerRecordsAndRepeatsARecordOnce)
{
    attach(9);
    // Each record is two length bytes then that many bytes, and "0000" ends the list, as the rows
    // of the next test describe.
    const QByteArray records = QByteArray::fromHex("0003AABBCC" "0002DDEE" "0000");
    QFile f(path("fw.svx"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file holds the records as spaced hex text, which ReadHexFile turns back into 11 bytes.
    f.write(records.toHex(' '));
    f.close();
    boot->FirmwareFileName = f.fileName();
    ASSERT_TRUE(boot->ReadHexFile(f.fileName()));
    // 5 + 4 + 2 = 11, the end record included.
    ASSERT_EQ(boot->ProgramSize, std::uint32_t(records.size()));
    ASSERT_TRUE(boot->ConnectBootloader(true));
    // The second 'r' fails once; the repeat succeeds, so each record reaches the device only once.
    sim->Faults = {{'r', 2, Fault::CrcError}};
    ASSERT_TRUE(boot->ProgramFlash(boot->ProgramSize));
    auto &d = sim->Devices[255];
    // The end record is not among the stored records.
    ASSERT_EQ(d.containerRecords.size(), 2u);
    EXPECT_EQ(d.containerRecords[0], QByteArray::fromHex("0003AABBCC"));
    EXPECT_EQ(d.containerRecords[1], QByteArray::fromHex("0002DDEE"));
    boot->LeaveBootloader();

    // Twice in a row: the file is damaged.
    attach(9);
    // Every 'r' fails, so the first record is repeated once and the transfer then gives up.
    sim->Faults = {{'r', 0, Fault::CrcError}};
    linkEnv.terminalText.clear();
    ASSERT_TRUE(boot->ConnectBootloader(true));
    EXPECT_FALSE(boot->ProgramFlash(boot->ProgramSize));
    EXPECT_TRUE(linkEnv.terminalText.contains("\n\rCRC error. File damaged.\n"));
    boot->LeaveBootloader();
}

// Behind the reader: an image of nothing, or a container the reader would
// refuse, erases and writes nothing, whatever calls the steps.
TEST_F(FlashFixture, NothingToFlashOrBrokenRecordsSendNothing)
{
    using Case = ImageCase;
    // Each row leaves ProgramSize and the image in a state where both the erase and the write must
    // refuse before sending anything.
    const Case cases[] = {
        {"HEX of nothing, ARM", 9, "view.hex", {}},
        {"HEX of nothing, AVR", 7, "MEGA1284.hex", {}},
        {"an empty container", 9, "view.svx", {}},
        // Its one byte would announce a record of 0x0F00 bytes.
        {"a record of a stray byte", 9, "view.svx", QByteArray("\x0F", 1)},
        {"a record longer than the image", 9, "view.svx", QByteArray::fromHex("00030A0B01" "00090102")},
        {"the end record alone", 7, "MEGA1284.svx", QByteArray::fromHex("0000")},
        {"an end record before the last", 7, "MEGA1284.svx", QByteArray::fromHex("0002AABB" "0000" "000174" "0000")},
        {"no end record", 9, "view.svx", QByteArray::fromHex("0002AABB")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        loadImage(c.deviceType, c.file, c.image);
        ASSERT_TRUE(boot->ConnectBootloader(true));
        // Cleared after connecting, so any byte that erase or write sends shows up below.
        sim->RawLog.clear();
        EXPECT_FALSE(boot->EraseFlash());
        EXPECT_FALSE(boot->ProgramFlash(boot->ProgramSize));
        // Not even a command letter may go out.
        EXPECT_TRUE(sim->RawLog.isEmpty()) << sim->RawLog.toHex().toStdString();
        EXPECT_EQ(sim->Devices[255].erases, 0);
        boot->LeaveBootloader();
    }
}

// Type 10 reads 1024 bytes in 128-byte blocks and saves them under the name the scripted save
// dialog supplies.
TEST_F(FlashFixture, ReadsEepromBlocksIntoAFile)
{
    auto &d = attach(10);
    d.blockSize = 128;
    // A different seed from the default gives contents unlike the other fixtures.
    d.eeprom = fwtest::randomBytes(1024, 3);
    boot->ProgramSize = 1;
    ASSERT_TRUE(boot->ConnectBootloader(false));
    // The scripted dialogs answer the next save dialog with this path.
    dialogs.saveNames.push_back(path("lens.cid"));
    ASSERT_TRUE(boot->ReadFlashToFile(1024));
    // 1024 / 128 = 8 read commands.
    EXPECT_EQ(sim->CountOf('g'), 8);
    QFile f(path("lens.cid"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), d.eeprom);
    boot->LeaveBootloader();
}

// With no device attached, the wake-up loop runs out; a close during it has to end the loop at
// once.
TEST_F(FlashFixture, NoAnswerTimesOutAndAClosingProgramEndsTheWakeUpAtOnce)
{
    // Pauses shrink to 2% so the full run of attempts stays short.
    platform::SetDelayScale(0.02);
    // Nobody answers: 101 attempts, 13 dots, the time-out and the failure message.
    boot->FirmwareFileName = path("fw.hex");
    EXPECT_FALSE(boot->ConnectBootloader(true));
    // 101 wake-up pairs and 13 dots before TIMEOUT, all with no answer.
    EXPECT_EQ(sim->RawLog.count(QByteArray("\x1B\xAA")), 101);
    EXPECT_TRUE(linkEnv.terminalText.contains("(try to reset hardware and start bootloader)..............\n\rTIMEOUT!"))
        << linkEnv.terminalText.toStdString();
    EXPECT_TRUE(messageShown("Update failed."));
    boot->LeaveBootloader();

    // The program closes during the wake-up: no further passes, no message.
    platform::SetDelayScale(1.0);
    dialogs.messages.clear();
    sim->RawLog.clear();
    LaterEvents later;
    // After 400 ms the program is marked as closing, and LaterEvents starts to measure how long
    // the connect keeps running.
    QTimer::singleShot(400, [&] {
        platform::SetTerminating(true);
        later.Start();
    });
    EXPECT_FALSE(boot->ConnectBootloader(true));
    // Stop must come in below kEnd, so the connect returned before the scheduled events ran out.
    EXPECT_LT(later.Stop(), LaterEvents::kEnd) << "the wake-up waited on after the close";
    platform::SetTerminating(false);
    // At most four wake-ups in about 400 ms at full pauses, and no failure message after a close.
    EXPECT_LE(sim->RawLog.count(QByteArray("\x1B\xAA")), 4);
    EXPECT_TRUE(dialogs.messages.empty());
    boot->LeaveBootloader();
}

// With "RX only" ticked the connect must fail without writing a single byte.
TEST_F(FlashFixture, RxOnlyWritesNothingAndFails)
{
    platform::SetDelayScale(0.02);
    attach(7);
    // The fixture's ReadOnly need returns this field, so every raw write is refused.
    linkEnv.readOnly = true;
    boot->FirmwareFileName = path("MEGA1284.hex");
    EXPECT_FALSE(boot->ConnectBootloader(true));
    boot->LeaveBootloader();
    ASSERT_TRUE(BoardsReadAllWritten(*sim));
    // Checked only after BoardsReadAllWritten, so the empty log is not just a read that has not
    // happened yet.
    EXPECT_TRUE(sim->RawLog.isEmpty()) << sim->RawLog.toHex().toStdString();
    EXPECT_TRUE(messageShown("Update failed."));
}

// A read to a file larger than the image it goes through is refused before
// anything goes to the board.
TEST_F(FlashFixture, AReadLargerThanTheImageSendsNothing)
{
    // The request exceeds FlashImage by one byte and must be refused before any command is sent.
    attach(7);
    boot->FirmwareFileName = path("fw.hex");
    boot->ProgramSize = 1000;
    ASSERT_TRUE(boot->ConnectBootloader(false));
    sim->RawLog.clear();
    // FlashImage.size() + 1 is the smallest request that does not fit.
    EXPECT_FALSE(boot->ReadFlashToFile(std::uint32_t(boot->FlashImage.size()) + 1));
    EXPECT_TRUE(sim->RawLog.isEmpty()) << sim->RawLog.toHex().toStdString();
    boot->LeaveBootloader();
}

// The wait has to notice the answer byte as soon as it lands, not at the end of a poll pause.
TEST_F(FlashFixture, TheAcknowledgementWaitEndsAsSoonAsTheAnswerIsThere)
{
    // Set directly with no connect, since the wait only reads the raw buffer.
    boot->DeviceType = 7;
    // One poll takes 10 s here; the answers come at once, and the wait ends
    // within a few passes of the event loop.
    platform::SetDelayScale(2000);
    for (const std::uint8_t answer : {std::uint8_t(0x0D), std::uint8_t(0x22)}) {
        link->ClearRawRx();
        LaterEvents later;
        // The answer byte is written into the raw buffer from the event loop after the wait has
        // begun.
        later.Start([&] { link->RawRxBuffer[0] = answer; });
        // 0x0D counts as an acknowledgement and 0x22 as a failure; both must end the wait early.
        EXPECT_EQ(boot->WaitBootloaderAck(), answer == 0x0D);
        EXPECT_LT(later.Stop(), LaterEvents::kEnd) << int(answer);
    }
    // The CRC error is named.
    EXPECT_TRUE(linkEnv.terminalText.contains(".CRC-ERROR."));
}

// A command the port did not take ("RX only" ticked, the line lost) is never
// taken as answered: the answer of the command before it still stands in the
// raw buffer, and an erase that never ran, or records sent to a bootloader
// that was never told 'C', would follow it.
TEST_F(FlashFixture, ACommandThePortDidNotTakeIsNeverTakenAsAnswered)
{
    // Adds to an image row which step runs first and which raw write the port refuses.
    struct Case : ImageCase {
        bool eraseFirst;      // the erase runs whole before the refused write
        int refusedWrite;     // the raw write, counted from 1, the port does not take
    };
    const Case cases[] = {
        // 'X' is answered, 'e' is not written.
        {{"the erase of an ARM board", 9, "view.hex", fwtest::randomBytes(1000, 5)}, false, 2},
        // 'e' is answered, 'C' is not written; the records would follow.
        {{"the container command", 9, "view.svx", QByteArray::fromHex("0003654543" "0000")}, true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        loadImage(c.deviceType, c.file, c.image);
        linkEnv.readOnly = false;
        ASSERT_TRUE(boot->ConnectBootloader(true));
        if (c.eraseFirst) {
            ASSERT_TRUE(boot->EraseFlash());
        }
        // Erases from the first connect or from an erase that already ran are the baseline; the
        // refused step must add none.
        const int erases = sim->Devices[255].erases;
        ASSERT_TRUE(BoardsReadAllWritten(*sim));
        const qsizetype before = sim->RawLog.size();
        // "RX only" for that one write, and off again for every later one.
        int writes = 0;
        // ReadOnly returns true only on the refusedWrite-th call. The count is kept across the
        // step, so only that one write is refused.
        boardlink::Needs().ReadOnly = [&] { return ++writes == c.refusedWrite; };
        const bool done = c.eraseFirst ? boot->ProgramFlash(boot->ProgramSize) : boot->EraseFlash();
        // The fixture's own need is put back so later rows and LeaveBootloader see the field
        // again.
        boardlink::Needs().ReadOnly = [this] { return linkEnv.readOnly; };
        EXPECT_FALSE(done);
        ASSERT_TRUE(BoardsReadAllWritten(*sim));
        // A refused 'e' must not count as erased, even though the answer to 'X' is still in the
        // buffer.
        EXPECT_EQ(sim->Devices[255].erases, erases);
        EXPECT_TRUE(sim->Devices[255].containerRecords.empty());
        if (c.eraseFirst) {
            // After the refused 'C', not a single record byte may follow.
            EXPECT_TRUE(sim->RawLog.mid(before).isEmpty()) << sim->RawLog.mid(before).toHex().toStdString();
        }
        boot->LeaveBootloader();
    }
}
