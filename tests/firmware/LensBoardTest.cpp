// "Export/Import Lens-Board data": the LensBoard's 1024 EEPROM bytes through
// its bootloader, against the simulated type-10 board.
#include "FirmwareTestSupport.h"
#include "MainWindowFlashFixture.h"

#include "link/flash/LensBoardData.h"
#include "link/protocol/RawDialogue.h"

#include <QTimer>

using namespace boardlink;
using fwtest::FlashFixture;
using Fault = sim::SimBootloader::Fault;

namespace {

class LensBoard : public FlashFixture {
protected:
    // The board type 10 gets 128-byte blocks and 1024 bytes of seeded EEPROM, which is 1024 / 128
    // = 8 blocks each way.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FlashFixture::SetUp());
        auto &d = attach(10);
        d.blockSize = 128;
        d.eeprom = fwtest::randomBytes(1024, 5);
    }
    // Slot 255 holds the attached board, the one whose EEPROM the tests read back.
    sim::SimBootloader::Device &board() { return sim->Devices[255]; }
    QString writeFile(const QString &name, const QByteArray &content)
    {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        // The full path is returned for the import to use.
        return f.fileName();
    }
    void importFile(const QString &file)
    {
        // The import asks the callable for its file name, and here it always gets `file`.
        ImportLensBoardData(*boot, [file] { return file; });
    }
    // The commands the bootloader took after it told its block size.
    QByteArray lettersAfterBlockSize() const
    {
        const QByteArray l = letters();
        // With no 'b' in the string, lastIndexOf gives -1 and mid(0) keeps the whole string.
        return l.mid(l.lastIndexOf('b') + 1);
    }
    std::vector<QByteArray> argsOf(char letter) const
    {
        std::vector<QByteArray> out;
        // The commands are kept in the order the simulated bootloader received them.
        for (const auto &c : sim->Commands)
            if (c.letter == letter)
                out.push_back(c.args);
        return out;
    }
    // Both leave steps reached the line, and the port is the frames' again.
    void expectLeftTwice()
    {
        // The raw bytes must end with two 'E' commands, one for each leave step; on failure the
        // last 8 bytes are printed in hex.
        EXPECT_TRUE(sim->RawLog.endsWith("EE")) << sim->RawLog.right(8).toHex().toStdString();
        EXPECT_TRUE(linkEnv.terminalText.contains("\n\rReset..."));
        // The port is bound back to the packet layer, and the terminal and buttons are returned to
        // the flash window.
        EXPECT_TRUE(link->ComPort1.HasLink(&link->ComDataPacket1));
        EXPECT_TRUE(flashEnv.terminalBound);
        EXPECT_TRUE(flashEnv.buttons);
        EXPECT_FALSE(boot->EepromMode);
        EXPECT_FALSE(RawDialogueActive());
    }
};

TEST_F(LensBoard, ExportReadsEightEepromBlocksIntoTheFile)
{
    dialogs.saveNames.push_back(path("lens.cid"));
    ExportLensBoardData(*boot);

    // One 'A', then 8 reads for 1024 / 128 bytes, then the leave command.
    EXPECT_EQ(lettersAfterBlockSize(), "AggggggggE");
    EXPECT_EQ(argsOf('A'), std::vector<QByteArray>{QByteArray(2, '\0')});
    // Every read carries the same three argument bytes; the block address comes only from the
    // single 'A'.
    for (const QByteArray &a : argsOf('g'))
        EXPECT_EQ(a, QByteArray::fromHex("008045"));
    QFile f(path("lens.cid"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file holds exactly the EEPROM bytes, with nothing added.
    EXPECT_EQ(f.readAll(), board().eeprom);
    EXPECT_TRUE(linkEnv.terminalText.startsWith("Reading Beam-Board data")) << linkEnv.terminalText.toStdString();
    EXPECT_TRUE(linkEnv.terminalText.contains("\n\rFile saved: " + path("lens.cid").toUtf8()));
    expectLeftTwice();
}

TEST_F(LensBoard, ImportWritesEightEepromBlocksInOrderWithTheirCrc)
{
    // Seed 6 differs from the board's seed 5, so the written data cannot match the old contents by
    // chance.
    const QByteArray data = fwtest::randomBytes(1024, 6);
    // The bytes beyond the first 1024 are ignored, as the EEPROM comparison below shows.
    importFile(writeFile("in.cid", data + "tail beyond the data"));

    EXPECT_EQ(lettersAfterBlockSize(), "ABBBBBBBBE") << "no second 'A', no block 0 last";
    EXPECT_EQ(argsOf('A'), std::vector<QByteArray>{QByteArray(2, '\0')});
    for (const QByteArray &a : argsOf('B'))
        EXPECT_EQ(a, QByteArray::fromHex("008045"));
    // Block k lands at k * 128, for k from 0 to 7.
    EXPECT_EQ(board().blockAddresses, (std::vector<std::uint32_t>{0, 128, 256, 384, 512, 640, 768, 896}));
    EXPECT_EQ(board().crcErrors, 0);
    EXPECT_EQ(board().eeprom, data);
    // Each block on the wire: header, 128 data bytes, two CRC bytes.
    const QByteArray firstBlock = QByteArray::fromHex("42008045") + data.left(128);
    const qsizetype at = sim->BootLog.indexOf(firstBlock);
    ASSERT_GE(at, 0);
    // The next header starts 4 + 128 + 2 bytes after the first one begins: its header, its data
    // and two CRC bytes.
    EXPECT_EQ(sim->BootLog.mid(at + firstBlock.size() + 2, 4), QByteArray::fromHex("42008045"));
    EXPECT_TRUE(linkEnv.terminalText.startsWith("Writing Beam-Board data"));
    expectLeftTwice();
}

TEST_F(LensBoard, ExportThenImportWritesBackExactlyTheBytesRead)
{
    const QByteArray original = board().eeprom;
    dialogs.saveNames.push_back(path("round.cid"));
    ExportLensBoardData(*boot);
    board().eeprom.fill(char(0xFF));
    // A stale buffer is filled with another value so that an import taking the buffer instead of
    // the file would show.
    std::fill(boot->FlashImage.begin(), boot->FlashImage.end(), 0x5A);   // stale bytes of an earlier file
    importFile(path("round.cid"));
    EXPECT_EQ(board().eeprom, original);
    expectLeftTwice();
}

TEST_F(LensBoard, WhatCannotMoveTheWholeDataTouchesNothing)
{
    struct Case {
        const char *name;
        bool import;
        int deviceType;
        int blockSize;
        QByteArray file;          // import only; empty: no such file
        bool boardReached;        // the connection ran
        const char *message;      // error box
        const char *terminal;
    };
    // A short or missing file is refused before the board is reached. A block size of 96 does not
    // divide 1024 (1024 / 96 ≈ 10.7), so the transfer aborts after connecting. Types 3 and 6 reach
    // the board and leave without moving any data.
    const std::vector<Case> cases = {
        {"a 1000-byte file", true, 10, 128, QByteArray(1000, 'x'), false, "Lens-Board data file not usable (1024 bytes needed):", ""},
        {"a file that is not there", true, 10, 128, QByteArray(), false, "Lens-Board data file not usable (1024 bytes needed):", ""},
        {"block size 96, import", true, 10, 96, QByteArray(1024, 'x'), true, nullptr, "Block size 96 does not divide the 1024 data bytes - ABORT"},
        {"block size 96, export", false, 10, 96, QByteArray(), true, nullptr, "Block size 96 does not divide the 1024 data bytes - ABORT"},
        {"the WayBoard, export", false, 3, 128, QByteArray(), true, nullptr, "Reset..."},
        {"the View-Board, import", true, 6, 128, QByteArray(1024, 'x'), true, nullptr, "Reset..."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto &d = attach(c.deviceType);
        d.blockSize = c.blockSize;
        const QByteArray eeprom = d.eeprom;
        sim->Commands.clear();
        sim->RawLog.clear();
        dialogs.messages.clear();
        dialogs.saveNames = {path("out.cid")};
        linkEnv.terminalText.clear();
        // The first 1024 bytes of the flash image are marked, so loading any of the file would
        // change them.
        std::fill(boot->FlashImage.begin(), boot->FlashImage.begin() + 1024, 0x33);
        // If the reset count rises, the connection reached the board.
        const int resets = sim->Resets;
        if (c.import)
            importFile(c.file.isEmpty() ? path("missing.cid") : writeFile("in.cid", c.file));
        else
            ExportLensBoardData(*boot);

        EXPECT_EQ(sim->Resets > resets, c.boardReached);
        // No start, read or write command is sent in any case.
        EXPECT_EQ(sim->CountOf('A') + sim->CountOf('g') + sim->CountOf('B'), 0) << letters().toStdString();
        EXPECT_EQ(sim->Devices[255].eeprom, eeprom);
        EXPECT_FALSE(QFile::exists(path("out.cid")));
        EXPECT_EQ(dialogs.saveNames.size(), 1u) << "the save dialog was not shown";
        if (c.message) {
            ASSERT_NE(dialogs.last(), nullptr);
            EXPECT_TRUE(dialogs.last()->text.startsWith(c.message)) << dialogs.last()->text.toStdString();
            EXPECT_EQ(dialogs.last()->caption, "ERROR");
            // Every marked byte is left untouched, so nothing of the file was loaded.
            EXPECT_EQ(std::count(boot->FlashImage.begin(), boot->FlashImage.begin() + 1024, 0x33), 1024)
                << "nothing of the file was taken";
            EXPECT_TRUE(sim->RawLog.isEmpty());
        } else {
            EXPECT_TRUE(linkEnv.terminalText.contains(c.terminal)) << linkEnv.terminalText.toStdString();
            expectLeftTwice();
        }
        EXPECT_FALSE(RawDialogueActive());
    }
}

TEST_F(LensBoard, AReadTimeOutWritesNoFile)
{
    // The third read gets no answer. No retry follows, no file is written and no box is shown, but
    // both leave steps still run.
    sim->Faults = {{'g', 3, Fault::Silent}};
    dialogs.saveNames.push_back(path("lens.cid"));
    ExportLensBoardData(*boot);
    EXPECT_EQ(sim->CountOf('g'), 3);
    EXPECT_FALSE(QFile::exists(path("lens.cid")));
    EXPECT_EQ(dialogs.saveNames.size(), 1u);
    EXPECT_TRUE(dialogs.messages.empty());
    expectLeftTwice();
}

TEST_F(LensBoard, AFileThatCannotBeWrittenIsReported)
{
    // A folder cannot be opened as a file for writing.
    dialogs.saveNames = {dir.path()};   // a folder
    ExportLensBoardData(*boot);
    EXPECT_TRUE(linkEnv.terminalText.contains("\n\rFile not saved: " + dir.path().toUtf8())) << linkEnv.terminalText.toStdString();
    EXPECT_FALSE(linkEnv.terminalText.contains("File saved"));
    expectLeftTwice();
}

// The menu commands on the real main window, with its dialogs.
class LensBoardMenu : public MainWindowFlash {
protected:
    void AttachBoards() override
    {
        // The board and its EEPROM come from MakeDevice, and only the block size is set here.
        auto &d = sim->Devices[255] = sim::SimBootloader::MakeDevice(10);
        d.blockSize = 128;
    }
};

TEST_F(LensBoardMenu, TheCommandsUseTheirDialogsAndHoldThePortToThemselves)
{
    const QByteArray eeprom = sim->Devices[255].eeprom;
    // While the export runs, the other port commands do nothing.
    const QString untouched = path("not-asked.hex");
    dialogs.openNames.push_back(untouched);
    bool tried = false, markWhileTrying = false;
    QTimer other;
    // The timer fires every millisecond. Once the first read has arrived it tries all four
    // commands one time, while the export is still running.
    QObject::connect(&other, &QTimer::timeout, [&] {
        if (tried || sim->CountOf('g') < 1)
            return;
        tried = true;
        markWhileTrying = boardlink::RawDialogueActive();
        FMain->Button1Click();              // F10
        FMain->Button2->click();            // "Update Software (serial)..."
        FMain->ReadLensBoardDataClick();
        FMain->WriteLensBoardDataClick();
    });
    other.start(1);
    dialogs.saveNames.push_back(path("lens.cid"));
    FMain->ReadLensBoardDataClick();
    other.stop();

    ASSERT_TRUE(tried);
    // The raw dialogue was active at the moment the other commands were tried.
    EXPECT_TRUE(markWhileTrying);
    EXPECT_EQ(dialogs.openNames.size(), 1u) << "no other command asked for a file";
    // Only the export reset the board; the commands tried during it did not.
    EXPECT_EQ(sim->Resets, 1);
    EXPECT_EQ(FMain->SaveDialog1.FileName, path("lens.cid"));
    QFile f(path("lens.cid"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), eeprom);
    EXPECT_EQ(FMain->ComTerminal1->RowText(0), "Reading Beam-Board data");
    EXPECT_EQ(FMain->ComTerminal1->CellColor(0, 0), QColor(255, 0, 0));
    EXPECT_TRUE(FMain->ComTerminal1->ScreenText().contains("File saved: " + path("lens.cid")));
    expectReleased();
    screenshot("main-after-lensboard-export.png");

    // Back in from a file of another name.
    dialogs.openNames.clear();
    const QByteArray data = fwtest::randomBytes(1024, 8);
    QFile in(path("settings.cid"));
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    in.write(data);
    in.close();
    dialogs.openNames.push_back(in.fileName());
    // The import reads a file whose name differs from the exported one, and OpenDialog3 keeps that
    // name.
    FMain->WriteLensBoardDataClick();
    EXPECT_EQ(sim->Devices[255].eeprom, data);
    EXPECT_EQ(FMain->OpenDialog3.FileName, in.fileName());
    EXPECT_EQ(FMain->ComTerminal1->RowText(0), "Writing Beam-Board data");
    expectReleased();
}

TEST_F(LensBoardMenu, ANameTypedWithoutExtensionGetsTheDataFileExtension)
{
    // A name typed without an extension gets ".cid" added, and no file named "lens" is created.
    dialogs.saveNames.push_back(path("lens"));
    FMain->ReadLensBoardDataClick();
    EXPECT_EQ(FMain->SaveDialog1.FileName, path("lens.cid"));
    QFile f(path("lens.cid"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), sim->Devices[255].eeprom);
    EXPECT_FALSE(QFileInfo::exists(path("lens")));
    expectReleased();
}

} // namespace
