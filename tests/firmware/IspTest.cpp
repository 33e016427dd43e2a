// Flashing a bootloader through the programmer tool: its settings file and
// command, and the main window's command run against a stub tool that
// records what it got, writes to both outputs and fails.
#include "../startup/StartupFixture.h"

#include "link/flash/IspCommand.h"
#include "link/protocol/RawDialogue.h"

#include "PtyPeer.h"
#include "../support/FifoReads.h"
#include "../support/PaddedText.h"

#include <QDir>
#include <QTest>
#include <QTimer>

#include <optional>

namespace {

const QString kStub = QStringLiteral(ISP_STUB_TOOL);

// ---------------------------------------------------------------- settings and command

struct SettingsCase {
    const char *what;
    std::optional<QByteArray> file;   // none: no settings file
    QString programmer, port, parameter;
};

TEST(IspSettings, FileKeysAndDefaults)
{
    // "-x" followed by 2998 letters makes a 3000-character value. The last case expects the reader
    // to keep only its first 2047 characters, and that cut value is also what the command must
    // carry.
    const QString longValue = "-x" + QString(2998, 'a');
    // A missing file and a missing section both give programmer "ponyser", the default port passed
    // in and an empty parameter. The other cases show that CR LF and LF line ends are read alike,
    // that section and key names match in any letter case, that blanks and surrounding quotes are
    // stripped, and that only the first '=' splits a line.
    const std::vector<SettingsCase> cases = {
        {"no file", std::nullopt, "ponyser", "/dev/ttyUSB3", ""},
        {"no section", QByteArray("[other]\r\nProgrammer=usbasp\r\nPort=usb\r\n"), "ponyser", "/dev/ttyUSB3", ""},
        {"only Port", QByteArray("[avrdude-config]\r\nPort=usb\r\n"), "ponyser", "usb", ""},
        {"quotes and blanks", QByteArray("[avrdude-config]\nProgrammer =  \"usbasp\"  \nParameter='-B 10'\n"),
         "usbasp", "/dev/ttyUSB3", "-B 10"},
        {"upper-case names", QByteArray("[AVRDUDE-CONFIG]\nPROGRAMMER=stk500v2\nPORT=/dev/ttyACM3\nPARAMETER=-b 19200\n"),
         "stk500v2", "/dev/ttyACM3", "-b 19200"},
        {"a value after the first =", QByteArray("[avrdude-config]\nParameter=-x a=b\n"), "ponyser", "/dev/ttyUSB3",
         "-x a=b"},
        {"3000 characters", QByteArray("[avrdude-config]\nParameter=") + longValue.toLatin1() + "\n", "ponyser",
         "/dev/ttyUSB3", longValue.left(2047)},
    };
    // One temporary folder holds every case, each under its own name, so a file written for one
    // case is never the file another case reads.
    QTemporaryDir dir;
    for (const SettingsCase &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(c.what);
        // With no bytes given, nothing is written and the path does not exist, which drives the
        // reader to its defaults.
        if (c.file) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(*c.file);
        }
        // "/dev/ttyUSB3" is the default port, and every case without a Port key expects it back.
        const boardlink::IspSettings s = boardlink::ReadIspSettings(path, "/dev/ttyUSB3");
        EXPECT_EQ(s.Programmer, c.programmer);
        EXPECT_EQ(s.Port, c.port);
        EXPECT_EQ(s.Parameter, c.parameter);
        // With an empty parameter the expected text holds two spaces before "-p". For example, "-c
        // ponyser -P /dev/ttyUSB3  -p m8 -U" shows that the parameter's slot is kept even when
        // empty.
        const boardlink::IspCommand cmd = boardlink::BuildIspCommand(s, "/x/Bootloader_MEGA8.hex");
        EXPECT_TRUE(cmd.Text().startsWith("-c " + c.programmer + " -P " + c.port + " " + c.parameter + " -p m8 -U "));
        // The file is never changed by reading it.
        if (c.file) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), *c.file);
        }
    }
}

// Settings that could not be read are no settings to run the tool with: the
// reader says why, and keeps none of them.
TEST(IspCommand, SettingsNotReadSayWhy)
{
    QTemporaryDir dir;
    // Each link points at the other, so opening either one loops and the system refuses it.
    const QString loop = dir.filePath("loop.ini"), other = dir.filePath("other.ini");
    ASSERT_TRUE(QFile::link(other, loop) && QFile::link(loop, other));
    // The loop expects the system's own message as readError, while a file that does not exist
    // expects no message, which sets the two failures apart.
    const struct {
        QString path;
        const char *why;
    } cases[] = {
        {loop, "Too many levels of symbolic links"},
        {dir.filePath("none.ini"), ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const boardlink::IspSettings s = boardlink::ReadIspSettings(c.path, "/dev/ttyUSB3");
        EXPECT_EQ(s.readError, QString::fromLatin1(c.why));
        // Neither failure is a size refusal, so tooLarge must stay clear.
        EXPECT_FALSE(s.tooLarge);
        // A failed read still leaves the defaults in place, and no value from the file is kept.
        EXPECT_EQ(s.Programmer, "ponyser");
    }
}

TEST(IspCommand, TheFileNameStaysOneArgumentWhateverItHolds)
{
    // Programmer is never assigned here, yet the arguments begin with "ponyser", so the default
    // comes from the settings type itself.
    boardlink::IspSettings s;
    s.Port = "/dev/ttyUSB0";
    // The expected arguments split this into "-B", "10 us" and "-v": double quotes group words
    // into one argument and are themselves dropped.
    s.Parameter = R"(-B "10 us" -v)";
    // The name holds quotes, spaces and a "-U" that would read as more options if it were split on
    // blanks.
    const QString name = R"(Boot "odd" -U x:w:y MEGA8.hex)";
    // The "/f/" folder is dropped, and only the file name reaches the flash option.
    const boardlink::IspCommand cmd = boardlink::BuildIspCommand(s, "/f/" + name);
    // However odd the name, it stays inside the single element "flash:w:" + name, and the fuse
    // options for m8 follow after "-u".
    EXPECT_EQ(cmd.Arguments(),
              (QStringList{"-c", "ponyser", "-P", "/dev/ttyUSB0", "-B", "10 us", "-v", "-p", "m8", "-U",
                           "flash:w:" + name, "-u", "-U", "lfuse:w:0x84:m", "-U", "hfuse:w:0xda:m"}));
    // The shown text repeats the name verbatim, with no quoting added, followed by " -u".
    EXPECT_TRUE(cmd.Text().contains("flash:w:" + name + " -u"));
}

// ---------------------------------------------------------------- the command in the main window

// One start of the stub: its folder, whether its input was empty, its arguments.
struct ToolRun {
    // The working folder the stub ran in, taken from the first field of its log record.
    QString folder;
    // Set when the record's second field is exactly "input:empty".
    bool inputEmpty = false;
    QStringList args;
};

// Each test gets a main window whose port is connected to a pseudo-terminal peer, a PATH that
// holds only an empty folder, and the stub copied beside the program as "avrdude". The stub writes
// one record per start into `log`.
class IspRun : public StartupFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartupFixture::SetUp());
        // The windows must exist before the port controls below can be used.
        ASSERT_TRUE(startup::CreateWindows(start));
        peer = std::make_unique<sim::PtyPeer>(dir.filePath("tty"));
        ASSERT_TRUE(peer->Open());
        FMain->ComComboBox1->setEditText(peer->DevicePath());
        // Typing the peer's device path and clicking the LED connects the port. expectReleased
        // later checks that every command leaves it connected again.
        FMain->ComLed1Click();
        ASSERT_TRUE(FMain->ComPort1.Connected());
        // Wide enough that the command's line is not wrapped.
        FMain->ComTerminal1->SetSize(25, 400);
        // The stub learns this path from ISP_STUB_LOG, and runs() parses it.
        log = dir.filePath("tool.log");
        // qputenv changes the whole process environment, so PATH is saved here and restored in
        // TearDown; otherwise later tests would inherit the empty one.
        savedPath = qgetenv("PATH");
        QDir().mkpath(dir.filePath("emptybin"));
        // With only an empty folder on PATH, the tool can be found only beside the program unless
        // a test adds a folder.
        qputenv("PATH", QFile::encodeName(dir.filePath("emptybin")));
        qputenv("ISP_STUB_LOG", QFile::encodeName(log));
        // By default the stub does not wait; the tests that need a tool still running set
        // ISP_STUB_SLEEP_MS themselves.
        qunsetenv("ISP_STUB_SLEEP_MS");
        // `folder` is the folder programFolder() resolves, so runs are expected to start there.
        ASSERT_TRUE(QFile::copy(kStub, folder + "/avrdude"));
    }
    void TearDown() override
    {
        qputenv("PATH", savedPath);
        qunsetenv("ISP_STUB_LOG");
        qunsetenv("ISP_STUB_SLEEP_MS");
        // FMain can be missing if SetUp stopped early, hence the check.
        if (FMain)
            FMain->ComPort1.Close();
        // The window's port is closed before the peer behind it is destroyed.
        peer.reset();
        StartupFixture::TearDown();
    }

    // A file of `content` at `relative` under the test folder.
    QString file(const QString &relative, const QByteArray &content = ":00000001FF\r\n")
    {
        // mkpath creates any missing folders, so paths such as "a/Bootloader_MEGA1284P.hex" can be
        // written. The default content is a single Intel HEX end record.
        const QString path = dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    static QByteArray bytesOf(const QString &path)
    {
        QFile f(path);
        // A missing or unreadable file reads as empty bytes, so comparing against a copy that was
        // never made fails instead of throwing.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    std::vector<ToolRun> runs() const
    {
        std::vector<ToolRun> out;
        for (const QByteArray &record : bytesOf(log).split('\n')) {
            // The newline after the last record leaves an empty piece, which is skipped.
            if (record.isEmpty())
                continue;
            // Every field ends in NUL. For example, "/p\0input:empty\0-c\0ponyser\0" splits into
            // "/p", "input:empty", "-c", "ponyser" and a trailing "".
            QList<QByteArray> fields = record.split('\0');
            fields.removeLast(); // after the last NUL
            ToolRun r;
            r.folder = QFile::decodeName(fields.takeFirst());
            r.inputEmpty = fields.takeFirst() == "input:empty";
            for (const QByteArray &a : fields)
                r.args << QFile::decodeName(a);
            out.push_back(r);
        }
        return out;
    }
    // Chooses `path` in the dialog and runs the command from its button.
    void runWith(const QString &path)
    {
        // The dialog stub answers the next open dialog with the queued name. Tests check how many
        // names remain to learn whether a dialog was shown.
        dialogs.openNames.push_back(path);
        // The whole command, the tool's run included, is over when click() returns, so results can
        // be checked right after.
        FMain->Button1->click();
    }
    // The first row starting with `start`, or -1 when there is none. Callers assert the result is
    // at least 0 before using it.
    int rowOf(const QString &start) const
    {
        for (int r = 0; r < FMain->ComTerminal1->Rows; ++r)
            if (FMain->ComTerminal1->RowText(r).startsWith(start))
                return r;
        return -1;
    }
    QString screen() const { return FMain->ComTerminal1->ScreenText(); }
    QString port() const { return peer->DevicePath(); }
    QString programFolder() const { return QDir(folder).canonicalPath(); }
    // After any command the port is connected again, the raw dialogue is off, and the Update,
    // Debug and LED controls accept input once more.
    void expectReleased()
    {
        EXPECT_TRUE(FMain->ComPort1.Connected());
        EXPECT_FALSE(boardlink::RawDialogueActive());
        EXPECT_TRUE(FMain->Button2->isEnabled());
        EXPECT_TRUE(FMain->BDebug->isEnabled());
        EXPECT_TRUE(FMain->ComLed1->isEnabled());
    }

    std::unique_ptr<sim::PtyPeer> peer;
    QString log;
    QByteArray savedPath;
};

struct PathCase {
    const char *relative;   // the chosen file under the test folder
    const char *part;       // "" : refused
    // The expected option tail after the flash name.
    const char *fuses;
    // The board name expected after "Datei: BOOTLOADER für ".
    const char *board;
};

// The checks look at the whole path. A MEGA168 folder picks "-p m168" while fuses and board still
// follow the name's MEGA1284P, and a Bootloaders folder admits a name without the word. Letter
// case matters: "mega1284p" falls to the m644 line, and a lower-case "bootloader" is refused.
TEST_F(IspRun, ThePathChoosesPartFusesAndBoardOrIsRefused)
{
    // f1284 and fLast differ only in their efuse value.
    const char *const f1284 = " -u -U lfuse:w:0xff:m -U hfuse:w:0xdc:m -U efuse:w:0xff:m";
    const char *const fLast = " -u -U lfuse:w:0xff:m -U hfuse:w:0xdc:m -U efuse:w:0xfd:m";
    // fMega8 has no efuse and ends in a space; the comparisons below trim or simplify the text
    // before matching.
    const char *const fMega8 = " -u -U lfuse:w:0x84:m -U hfuse:w:0xda:m ";
    const std::vector<PathCase> cases = {
        {"a/Bootloader_MEGA1284P.hex", "-p m1284p", f1284, "Helm-Board (MEGA1284P)"},
        {"MEGA168/Bootloader_MEGA1284P.hex", "-p m168", f1284, "Helm-Board (MEGA1284P)"},
        {"b/Bootloader_MEGA88.hex", "-p m8", fMega8, "Spin-Board"},
        {"c/Bootloader_mega1284p.hex", "-p m644", fLast, "Helm-Board"},
        {"d/Bootloader_MEGA644P.hex", "-p m644p", fLast, "Helm-Board"},
        {"e/bootloader_MEGA1284P.hex", "", "", ""},
        {"Bootloaders/NorthBoard_MEGA168.hex", "-p m168", " -u -U lfuse:w:0xe2:m -U hfuse:w:0xdd:m -U efuse:w:0x00:m",
         "NorthBoard"},
        {"f/Boot loader MEGA644P v2.hex", "-p m644p", fLast, "Helm-Board"},
    };
    for (const PathCase &c : cases) {
        SCOPED_TRACE(c.relative);
        // Removing the log makes runs() see only this case's start, and clearing the messages lets
        // this case count its own boxes.
        QFile::remove(log);
        dialogs.messages.clear();
        const QString path = file(c.relative);
        const QString name = QFileInfo(path).fileName();
        runWith(path);
        expectReleased();
        if (!*c.part) {
            ASSERT_EQ(dialogs.messages.size(), 1u);
            EXPECT_EQ(dialogs.last()->text, "Nur der Bootloader kann mit der Flash-Funktion programmiert werden. "
                                            "Eine Firmware wird mit 'Update' programmiert !");
            EXPECT_EQ(dialogs.last()->caption, "FEHLER / ERROR");
            EXPECT_EQ(dialogs.last()->icon, platform::MsgIcon::Error);
            // A refused path starts no tool, writes nothing to the terminal and places no copy
            // beside the program.
            EXPECT_TRUE(runs().empty());
            EXPECT_EQ(screen(), "");
            EXPECT_FALSE(QFile::exists(folder + "/" + name));
            continue;
        }
        EXPECT_TRUE(dialogs.messages.empty());
        // The double space after the port is the empty parameter's slot.
        const QString text =
            "-c ponyser -P " + port() + "  " + c.part + " -U flash:w:" + name + QString::fromLatin1(c.fuses);
        // The rows are searched by prefix rather than taken at a fixed number.
        const int board = rowOf("Datei: BOOTLOADER für ");
        ASSERT_GE(board, 0) << screen().toStdString();
        EXPECT_EQ(FMain->ComTerminal1->RowText(board), QString("Datei: BOOTLOADER für ") + c.board);
        // The shown command is prefixed with "avrdude.exe" and trimmed, which drops fMega8's
        // trailing space.
        EXPECT_EQ(FMain->ComTerminal1->RowText(board + 1), ("avrdude.exe " + text).trimmed());
        EXPECT_EQ(FMain->ComTerminal1->CellColor(board, 0), boardlink::kLightRed);
        // "Datei: BOOTLOADER für " is 22 characters, so cells 0 to 21 are light red and cell 22,
        // the board name's first letter, is white.
        EXPECT_EQ(FMain->ComTerminal1->CellColor(board, 22), boardlink::kWhite);
        EXPECT_EQ(FMain->ComTerminal1->CellColor(board + 1, 0), boardlink::kLime);

        const std::vector<ToolRun> r = runs();
        ASSERT_EQ(r.size(), 1u);
        // The tool runs in the program's folder, compared as canonical paths on both sides.
        EXPECT_EQ(r[0].folder, programFolder());
        EXPECT_TRUE(r[0].inputEmpty);
        EXPECT_TRUE(r[0].args.contains("flash:w:" + name));
        // Joining the arguments with single spaces matches the text only once simplified()
        // collapses the empty parameter's double space.
        EXPECT_EQ(r[0].args.join(' '), text.simplified());
        // The chosen file is copied beside the program byte for byte.
        EXPECT_EQ(bytesOf(folder + "/" + name), bytesOf(path)) << "the copy beside the program";
    }
}

TEST_F(IspRun, OnlyTheErrorOutputShowsInLime)
{
    // The stub writes to both its outputs. Only the error output reaches the terminal, in lime,
    // and the text colour is white again afterwards.
    runWith(file("Bootloader_MEGA8.hex"));
    const QString s = screen();
    EXPECT_TRUE(s.contains("avrdude: stub error output begins")) << s.toStdString();
    EXPECT_TRUE(s.contains("avrdude: line 7 of the error output"));
    EXPECT_TRUE(s.contains("avrdude: stub error output ends"));
    EXPECT_FALSE(s.contains("stub standard output"));
    const int row = rowOf("avrdude: stub error output ends");
    ASSERT_GE(row, 0);
    EXPECT_EQ(FMain->ComTerminal1->CellColor(row, 0), boardlink::kLime);
    EXPECT_EQ(FMain->ComTerminal1->TextColor(), boardlink::kWhite);
    expectReleased();
}

TEST_F(IspRun, ThePortIsTheToolsDuringTheRunAndASecondCommandDoesNothing)
{
    // The stub waits 400 ms, which leaves the timer below time to act while the tool is still
    // running.
    qputenv("ISP_STUB_SLEEP_MS", "400");
    StartupPending = false;   // the first show (and its hand-over to the hub) is not under test here
    FMain->show();
    FMain->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(FMain));
    // These are filled once, on the first tick after the stub has logged its start.
    std::optional<bool> openDuringRun, updateEnabled, debugEnabled;
    QTimer during;
    during.setInterval(20);
    // As soon as the log shows a run, the lambda records the port and button states and then tries
    // F10 and the command again. openDuringRun being set keeps that to a single try.
    QObject::connect(&during, &QTimer::timeout, FMain, [&] {
        if (openDuringRun || runs().empty())
            return;
        openDuringRun = FMain->ComPort1.Connected();
        updateEnabled = FMain->Button2->isEnabled();
        debugEnabled = FMain->BDebug->isEnabled();
        QTest::keyClick(FMain, Qt::Key_F10);   // a second command while the tool runs
        FMain->Button1Click();
    });
    const QString path = file("Bootloader_MEGA8.hex");
    dialogs.openNames = {path, path};
    // F10 reaches the command although its button and menu item are hidden.
    EXPECT_TRUE(FMain->Button1->isHidden());
    EXPECT_FALSE(FMain->FLASHBootloaderISP1->isVisible());
    during.start();
    // Events keep being handled during the run, which is why the timer fires before keyClick
    // returns.
    QTest::keyClick(FMain, Qt::Key_F10);
    during.stop();
    ASSERT_EQ(runs().size(), 1u) << "F10 started the tool once";
    ASSERT_TRUE(openDuringRun.has_value()) << "the run served the windows";
    // While the tool runs, the window's port is closed and the Update and Debug controls are
    // disabled.
    EXPECT_FALSE(*openDuringRun);
    EXPECT_FALSE(*updateEnabled);
    EXPECT_FALSE(*debugEnabled);
    EXPECT_EQ(dialogs.openNames.size(), 1u) << "the second command asked for no file";
    expectReleased();

    // A port closed before the command is open after it.
    FMain->ComPort1.Close();
    // The command reopens the port afterwards even though it was closed before the command
    // started.
    runWith(path);
    EXPECT_EQ(runs().size(), 2u);
    expectReleased();
}

TEST_F(IspRun, NoToolOnlyTheBoxAndTheToolFromThePath)
{
    // With no tool beside the program and only an empty folder on PATH, no tool is found. The
    // board and command rows are still written before the box appears.
    QFile::remove(folder + "/avrdude");
    const QString path = file("Bootloader_MEGA1284P.hex");
    runWith(path);
    ASSERT_NE(dialogs.last(), nullptr);
    EXPECT_EQ(dialogs.last()->text, "Datei 'avrdude.exe' nicht gefunden!");
    EXPECT_EQ(dialogs.last()->caption, "FEHLER");
    EXPECT_EQ(dialogs.last()->icon, platform::MsgIcon::None);
    EXPECT_GE(rowOf("Datei: BOOTLOADER für Helm-Board (MEGA1284P)"), 0);
    EXPECT_GE(rowOf("avrdude.exe -c ponyser"), 0);
    expectReleased();

    // Not beside the program: the one on the system path.
    const QString bin = dir.filePath("bin");
    QDir().mkpath(bin);
    // The stub is now placed in a folder on PATH, and it is found there.
    ASSERT_TRUE(QFile::copy(kStub, bin + "/avrdude"));
    qputenv("PATH", QFile::encodeName(bin));
    dialogs.messages.clear();
    runWith(path);
    EXPECT_TRUE(dialogs.messages.empty());
    // Only one record is expected, because the earlier attempt never started a tool and so logged
    // nothing.
    EXPECT_EQ(runs().size(), 1u);
    expectReleased();
}

TEST_F(IspRun, SettingsFileBesideTheProgram)
{
    // Only Port is given, so the programmer keeps "ponyser", and no parameter arguments come
    // between "-P usb" and "-p".
    WriteFile("avrdude_programmer.txt", "[avrdude-config]\r\nPort=usb\r\n");
    runWith(file("Bootloader_MEGA1284P.hex"));
    const std::vector<ToolRun> r = runs();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].args.mid(0, 6), (QStringList{"-c", "ponyser", "-P", "usb", "-p", "m1284p"}));
    // The double space again marks the empty parameter.
    EXPECT_GE(rowOf("avrdude.exe -c ponyser -P usb  -p m1284p -U flash:w:Bootloader_MEGA1284P.hex"), 0);
}

// A settings file larger than its three values can make is refused before it
// is read: the tool never runs with settings that were not read. One of the
// limit's size is read.
TEST_F(IspRun, ASettingsFileOverItsLimitStopsTheCommand)
{
    const QByteArray head = "[avrdude-config]\r\nPort=usb\r\n";
    // The sizes are exactly the limit and one byte over it; the assertion below confirms that the
    // padding produced that size.
    for (const qint64 size : {boardlink::kIspMaxSettingsBytes, boardlink::kIspMaxSettingsBytes + 1}) {
        SCOPED_TRACE(size);
        QFile::remove(log);
        dialogs.messages.clear();
        WriteFile("avrdude_programmer.txt", PaddedText(head, size));
        // This is the path the refusal message must name.
        const QString settings = platform::BesideProgramForRead("avrdude_programmer.txt");
        ASSERT_EQ(QFileInfo(settings).size(), size);
        runWith(file("Bootloader_MEGA1284P.hex"));
        if (size <= boardlink::kIspMaxSettingsBytes) {
            EXPECT_TRUE(dialogs.messages.empty());
            ASSERT_EQ(runs().size(), 1u);
            // A file of exactly the limit is still read: its Port=usb reaches the tool.
            EXPECT_EQ(runs()[0].args.mid(2, 2), (QStringList{"-P", "usb"}));
            continue;
        }
        // Over the limit, the tool never starts and one error box names the file.
        EXPECT_TRUE(runs().empty());
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].text, QStringLiteral("The file %1 is larger than 64 KB - abort !").arg(settings));
        EXPECT_EQ(dialogs.messages[0].icon, platform::MsgIcon::Error);
        expectReleased();
    }
}

TEST_F(IspRun, AFileAlreadyBesideTheProgramIsLeftAlone)
{
    // The chosen file is the one beside the program: the tool runs on it.
    const QByteArray content = ":020000000C94AE\r\n:00000001FF\r\n";
    // The content differs from file()'s default, so an overwrite would show. The run's folder
    // check below treats "prog" as the program's folder.
    const QString inFolder = file("prog/Bootloader_MEGA644P.hex", content);
    runWith(inFolder);
    // A file that already lies beside the program is not copied over itself, and its bytes stay
    // unchanged.
    EXPECT_EQ(bytesOf(inFolder), content);
    ASSERT_EQ(runs().size(), 1u);
    EXPECT_EQ(runs()[0].folder, programFolder());

    // Another file of that name lies there: it stays as it is, and the tool
    // runs where the chosen file lies, never on the stale one.
    const QString elsewhere = file("new/Bootloader_MEGA644P.hex", ":00000001FF\r\n");
    // Before this run, the earlier file of the same name still lies in the program's folder.
    runWith(elsewhere);
    EXPECT_EQ(bytesOf(inFolder), content);
    ASSERT_EQ(runs().size(), 2u);
    // The second run starts in "new", where the chosen file lies.
    EXPECT_EQ(runs()[1].folder, QDir(dir.filePath("new")).canonicalPath());
    EXPECT_TRUE(runs()[1].args.contains("flash:w:Bootloader_MEGA644P.hex"));
    expectReleased();
}

// A FIFO picked as the bootloader: nothing waits for its writer, no copy is
// placed beside the program, and the tool is left to read it where it lies.
TEST_F(IspRun, APickedFifoIsNotCopiedAndNothingWaits)
{
    QTemporaryDir picked;
    // The special file is made under the picked name, and the test takes the first path returned.
    const QStringList paths = NoRegularFiles(picked, QStringLiteral("Bootloader_MEGA644P.hex"));
    ASSERT_FALSE(paths.isEmpty());
    const QString fifo = paths.front();
    QString folder;
    // EndsWithoutAWriter passes only if PlaceIspCopy returns while nothing has opened the FIFO for
    // writing.
    ASSERT_TRUE(EndsWithoutAWriter(fifo, [&] { folder = boardlink::PlaceIspCopy(fifo); }));
    // The returned folder is the FIFO's own, with a trailing slash.
    EXPECT_EQ(folder, QFileInfo(fifo).absolutePath() + '/');
    EXPECT_FALSE(QFileInfo::exists(QDir(programFolder()).filePath(QFileInfo(fifo).fileName())));
}

TEST_F(IspRun, StartingTheCommandDisarmsTheAutoUpdateWatch)
{
    const QString firmware = file("fw/Helm-Board_MEGA1284.hex");
    // This arms the update watch: both names point at the firmware file, and with its age reset
    // the next check counts as a change.
    FMain->OpenDialog2.FileName = firmware;
    FMain->Flash.FirmwareFileName = firmware;
    FMain->Flash.FlashFileAge.reset(); // no state read: a change
    FMain->Flash.UpdateSucceeded = true;
    FMain->ComTerminal1->WriteStr("before");

    // Cancelled: the terminal is cleared, the watch disarmed, the port untouched.
    FMain->Button1->click();
    EXPECT_FALSE(FMain->Flash.UpdateSucceeded);
    EXPECT_EQ(screen(), "");
    EXPECT_TRUE(FMain->ComPort1.Connected());
    EXPECT_TRUE(runs().empty());
    // One tick of the watch, run directly. Because the command disarmed the watch, the changed
    // file starts no update.
    FMain->Timer1Timer();
    EXPECT_FALSE(screen().contains("Starting firmware update")) << "the changed file starts nothing";

    // No port chosen: nothing at all.
    FMain->ComTerminal1->WriteStr("kept");
    // With no port text, the command opens no dialog and leaves the terminal as it is, so the
    // queued name stays.
    FMain->ComComboBox1->setEditText("");
    dialogs.openNames.push_back(file("Bootloader_MEGA8.hex"));
    FMain->Button1->click();
    EXPECT_EQ(dialogs.openNames.size(), 1u);
    EXPECT_EQ(screen(), "kept");
}

TEST_F(IspRun, APortThatWillNotReopenIsShownAndTheCommandEnds)
{
    qputenv("ISP_STUB_SLEEP_MS", "200");
    // The adapter goes while the tool runs.
    QTimer::singleShot(50, FMain, [&] { QFile::remove(peer->DevicePath()); });
    runWith(file("Bootloader_MEGA8.hex"));
    ASSERT_NE(dialogs.last(), nullptr);
    EXPECT_TRUE(dialogs.last()->text.startsWith("Can't open comport " + port())) << dialogs.last()->text.toStdString();
    EXPECT_EQ(dialogs.last()->icon, platform::MsgIcon::Error);
    // The port stays closed, yet the raw dialogue has ended and Update accepts input again.
    EXPECT_FALSE(FMain->ComPort1.Connected());
    EXPECT_FALSE(boardlink::RawDialogueActive());
    EXPECT_TRUE(FMain->Button2->isEnabled());
    EXPECT_EQ(runs().size(), 1u);
}

} // namespace
