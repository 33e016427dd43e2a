#pragma once

// The real main window, all windows created, on a simulated bootloader: the
// firmware commands as the user reaches them.
#include "../startup/StartupFixture.h"
#include "../support/WaitUntil.h"

#include "FirmwareTestSupport.h"

#include "hub/windows/UDebug.h"
#include "link/protocol/RawDialogue.h"

class MainWindowFlash : public StartupFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartupFixture::SetUp());
        if (!fwtest::haveObjcopy())
            GTEST_SKIP() << "objcopy missing";
        ASSERT_TRUE(startup::CreateWindows(start));
        platform::SetDelayScale(0.2);
        sim = std::make_unique<sim::SimBootloader>(dir.filePath("tty"));
        ASSERT_TRUE(sim->Start());
        FMain->ComComboBox1->setEditText(sim->DevicePath());
        FMain->ComLed1Click();
        ASSERT_TRUE(FMain->ComPort1.Connected());
        AttachBoards();
    }
    // The bootloaders behind the line, by UART target.
    virtual void AttachBoards() = 0;
    void TearDown() override
    {
        if (FMain)
            FMain->ComPort1.Close();
        sim.reset();
        StartupFixture::TearDown();
    }
    // The port is back with frames and terminal, buttons and hub are free.
    void expectReleased()
    {
        EXPECT_TRUE(FMain->Button2->isEnabled());
        EXPECT_TRUE(FMain->BDebug->isEnabled());
        EXPECT_EQ(FMain->ComTerminal1->ComPort(), &FMain->ComPort1);
        EXPECT_TRUE(FMain->ComPort1.HasLink(&FMain->ComDataPacket1));
        EXPECT_EQ(FDebug->FlashInProgress, 0);
        EXPECT_FALSE(boardlink::RawDialogueActive());
    }
    // With CUBELOGIC_SCREENSHOTS naming a folder: the main window as a PNG
    // there. Its painting must not run the first show's start-up.
    static void screenshot(const char *name)
    {
        const QByteArray folder = qgetenv("CUBELOGIC_SCREENSHOTS");
        if (folder.isEmpty())
            return;
        StartupPending = false;
        FMain->grab().save(QString::fromLocal8Bit(folder) + '/' + name);
    }
    QString path(const QString &name) const { return dir.filePath(name); }
    // The shared wait, with a generous default, so a loaded machine passes.
    static bool waitUntil(const std::function<bool()> &done, int ms = 30000) { return ::waitUntil(done, ms); }
    std::unique_ptr<sim::SimBootloader> sim;
};
