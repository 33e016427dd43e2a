// "Auto Update" on the real main window: after a good update the watched HEX
// file is flashed again whenever its time changes, checked by reading back
// the simulated bootloader's memory.
#include "MainWindowFlashFixture.h"

#include <QDateTime>
#include <QTimer>

namespace {

// Local times; the base lies on an even second, so a moment later is the
// same two-second step of a FAT-packed file time.
const QDateTime kBase(QDate(2026, 3, 1), QTime(12, 0, 0));

class Reflash : public MainWindowFlash {
protected:
    void AttachBoards() override
    {
        sim->Devices[255] = sim::SimBootloader::MakeDevice(7);
        FMain->AutoUpdate1->setChecked(true);
    }
    // Writes the firmware file (objcopy) with the given modification time.
    QString writeHex(const QByteArray &content, const QDateTime &time, const QString &name = "MEGA1284_fw.hex")
    {
        const QString file = fwtest::objcopyHex(dir.path(), name, content);
        QFile f(file);
        if (file.isEmpty() || !f.open(QIODevice::ReadWrite) || !f.setFileTime(time, QFileDevice::FileModificationTime))
            ADD_FAILURE() << "cannot write " << name.toStdString();
        return file;
    }
    void flashByButton(const QString &file)
    {
        dialogs.openNames.push_back(file);
        FMain->Button2->click();
    }
    // A new build of the file: its content.
    QByteArray rebuild(quint32 seed, const QDateTime &time, const QString &name = "MEGA1284_fw.hex")
    {
        const QByteArray content = fwtest::randomBytes(2000, seed);
        writeHex(content, time, name);
        return content;
    }
    // A good update of a first build arms the watch; the file.
    QString armWatch(const QString &name = "MEGA1284_fw.hex")
    {
        const QString file = writeHex(fwtest::randomBytes(2000, 1), kBase, name);
        flashByButton(file);
        EXPECT_EQ(erases(), 1);
        EXPECT_TRUE(FMain->Timer1->isActive());
        return file;
    }
    const QByteArray &flash() { return sim->Devices[255].flash; }
    // The ticks of a changed file: the first sees it, the next takes it once
    // it held still between them.
    void tickUntilTaken()
    {
        FMain->Timer1Timer();
        FMain->Timer1Timer();
    }
    int erases() { return sim->Devices[255].erases; }
    // A re-flash started by the watch's own timer has run to its end.
    bool waitForFlashes(int n)
    {
        return waitUntil([&] { return erases() >= n && !boardlink::RawDialogueActive(); });
    }
};

TEST_F(Reflash, TheWatchFlashesEveryChangeOfTheFileOnItsOwnTicks)
{
    EXPECT_EQ(FMain->Timer1->interval(), 1000);
    EXPECT_FALSE(FMain->Timer1->isActive()) << "off until a good update";
    const QString file = armWatch();
    expectReleased();

    // Rebuilt: the next tick flashes it, and the watch is armed again.
    const QByteArray b = rebuild(2, kBase.addSecs(60));
    ASSERT_TRUE(waitForFlashes(2));
    EXPECT_EQ(flash().left(b.size()), b);
    EXPECT_TRUE(FMain->ComTerminal1->ScreenText().contains("Transmitting data........OK"));
    EXPECT_TRUE(FMain->Timer1->isActive());
    EXPECT_TRUE(dialogs.openNames.empty());
    expectReleased();

    // An older copy is a change too.
    const QByteArray c = rebuild(3, kBase.addDays(-1));
    ASSERT_TRUE(waitForFlashes(3));
    EXPECT_EQ(flash().left(c.size()), c);

    // A rebuild half a second after the read, in the same two-second step.
    const QByteArray d = rebuild(4, kBase.addDays(-1).addMSecs(500));
    ASSERT_TRUE(waitForFlashes(4));
    EXPECT_EQ(flash().left(d.size()), d);

    // Gone: the ticks do nothing and the watch goes on; back with another
    // time: flashed.
    QFile::remove(file);
    FMain->Timer1Timer();
    EXPECT_EQ(erases(), 4);
    EXPECT_TRUE(FMain->Timer1->isActive());
    const QByteArray e = rebuild(5, kBase.addDays(2));
    ASSERT_TRUE(waitForFlashes(5));
    EXPECT_EQ(flash().left(e.size()), e);
    expectReleased();
    screenshot("main-after-auto-reflash.png");
}

TEST_F(Reflash, AfterTheIspCommandNothingUntilAGoodUpdate)
{
    const QString file = armWatch();

    // The programmer-tool command, its file dialog cancelled.
    FMain->Button1Click();
    rebuild(2, kBase.addSecs(10));
    FMain->Timer1Timer();
    FMain->Timer1Timer();
    EXPECT_EQ(erases(), 1);
    EXPECT_TRUE(FMain->Timer1->isActive()) << "the watch keeps ticking";

    // A good update through the bootloader arms it again.
    flashByButton(file);
    ASSERT_EQ(erases(), 2);
    const QByteArray c = rebuild(3, kBase.addSecs(20));
    tickUntilTaken();
    EXPECT_EQ(erases(), 3);
    EXPECT_EQ(flash().left(c.size()), c);
    expectReleased();
}

// A rebuild the re-flash refuses stops the watch, and "Auto Update" shows it
// unticked; ticked again, the next good update arms the watch.
TEST_F(Reflash, ARefusedRebuildUnticksAutoUpdate)
{
    const QString file = armWatch();
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(":0100000055AB\r\n:00000001FF\r\n");
    }
    tickUntilTaken();
    EXPECT_TRUE(FMain->ComTerminal1->ScreenText().contains("Checksum error in line 1"));
    EXPECT_EQ(erases(), 1);
    EXPECT_FALSE(FMain->Timer1->isActive());
    EXPECT_FALSE(FMain->AutoUpdate1->isChecked());
    expectReleased();

    FMain->AutoUpdate1->setChecked(true);
    const QByteArray b = rebuild(2, kBase.addSecs(10));
    flashByButton(file);
    EXPECT_EQ(flash().left(b.size()), b);
    EXPECT_TRUE(FMain->Timer1->isActive());
}

TEST_F(Reflash, UntickedAutoUpdateFlashesOnceMoreThenStops)
{
    armWatch();
    FMain->AutoUpdate1->setChecked(false);
    EXPECT_TRUE(FMain->Timer1->isActive()) << "unticking does not stop a running watch";

    const QByteArray b = rebuild(2, kBase.addSecs(10));
    tickUntilTaken();
    EXPECT_EQ(flash().left(b.size()), b);
    EXPECT_FALSE(FMain->Timer1->isActive()) << "no more ticks after that update";
    expectReleased();
}

TEST_F(Reflash, ARunningHubIsPausedAndResumed)
{
    armWatch();
    FMain->hide();
    FDebug->show();
    ASSERT_TRUE(waitUntil([] { return FDebug->Timer1->isActive(); }));

    // What the hub looks like while the bootloader has the line.
    struct Sample {
        bool enabled, polling, flashing;
        QString line1;
    };
    std::vector<Sample> during;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (sim->InBootloader())
            during.push_back({FDebug->isEnabled(), FDebug->Timer1->isActive(), FDebug->FlashInProgress != 0,
                              FDebug->LCD_Zeile1->Text()});
    });
    watch.start(2);
    // A Lens-Board export asked for while the hub is being paused does
    // nothing: the port is the re-flash's from its first wait on.
    bool asked = false;
    QTimer other;
    QObject::connect(&other, &QTimer::timeout, [&] {
        if (!asked && FDebug->FlashInProgress && sim->Resets == 1) {
            asked = true;
            FMain->ReadLensBoardDataClick();
        }
    });
    other.start(1);
    dialogs.saveNames.push_back(path("lens.cid"));
    const QByteArray b = rebuild(2, kBase.addSecs(10));
    tickUntilTaken();
    watch.stop();
    other.stop();
    EXPECT_TRUE(asked);
    EXPECT_EQ(sim->Resets, 2);
    EXPECT_EQ(dialogs.saveNames.size(), 1u);

    EXPECT_EQ(flash().left(b.size()), b);
    ASSERT_FALSE(during.empty());
    for (const Sample &s : during) {
        EXPECT_FALSE(s.enabled);
        EXPECT_FALSE(s.polling);
        EXPECT_TRUE(s.flashing);
        EXPECT_EQ(s.line1, "--= Skyvane      =--");
    }
    EXPECT_TRUE(FDebug->isEnabled());
    EXPECT_TRUE(FDebug->Timer1->isActive());
    expectReleased();
    FDebug->hide();
}

TEST_F(Reflash, AChangeDuringALensBoardExportIsFlashedAfterIt)
{
    auto &lens = sim->Devices[255] = sim::SimBootloader::MakeDevice(10);
    lens.blockSize = 128;
    const QString name = "Lens-Board_MEGA328_fw.hex";
    armWatch(name);
    FMain->Timer1->setInterval(10);   // many ticks fall into the export

    // The file is rebuilt while the export reads the first blocks.
    QByteArray b;
    bool changed = false;
    int erasesInside = -1;
    QTimer rebuilder;
    QObject::connect(&rebuilder, &QTimer::timeout, [&] {
        if (!changed && sim->CountOf('g') >= 2) {
            changed = true;
            b = rebuild(2, kBase.addSecs(10), name);
        }
    });
    rebuilder.start(1);
    dialogs.saveNames.push_back(path("lens.cid"));
    FMain->ReadLensBoardDataClick();
    erasesInside = erases();
    rebuilder.stop();

    ASSERT_TRUE(changed);
    EXPECT_EQ(erasesInside, 1) << "no re-flash inside the export";
    QFile saved(path("lens.cid"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), lens.eeprom);
    ASSERT_TRUE(waitForFlashes(2));
    EXPECT_EQ(flash().left(b.size()), b);
    expectReleased();
}

} // namespace
