#pragma once

// Shared helpers of the firmware tests: the environments the bootloader
// dialogue runs in, a simulated bootloader on a pseudo-terminal, and HEX
// fixtures made by objcopy.
#include "link/flash/Bootloader.h"
#include "link/model/LinkNeeds.h"
#include "link/protocol/FrameLink.h"

#include "SimBootloader.h"
#include "../support/SimBoardsPty.h"
#include "platform/Delay.h"
#include "platform/Dialogs.h"
#include "../support/ScriptedDialogs.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace fwtest {

// The link's environment, with what the hub and the map answer it.
struct LinkEnv : FakeLinkEnvironment {
    bool readOnly = false;
    bool hubVisible = false;
    bool hubTimer = false;
    // Called with each text written into the terminal.
    std::function<void(const QByteArray &)> written;
    void TerminalWrite(const QByteArray &text, const QColor &color) override
    {
        FakeLinkEnvironment::TerminalWrite(text, color);
        if (written)
            written(text);
    }
};

struct FlashEnv : boardlink::FlashEnvironment {
    QString lines[5];
    bool buttons = true;
    bool terminalBound = true;
    bool hubEnabled = true;
    bool autoTimer = false;
    QStringList recent;
    platform::BaudRate saved = platform::BaudRate::br57600;
    bool highest = false;
    bool verify = true;
    bool autoUpdate = false;
    bool flashInProgress = false;     // the hub's poll scheduler paused
    QList<bool> hubEnabledLog;
    bool FlashInProgress() const { return flashInProgress; }
    void SetButtonsEnabled(bool on) override { buttons = on; }
    void BindTerminal(bool on) override { terminalBound = on; }
    void SetAutoUpdateTimer(bool on) override { autoTimer = on; }
    void AddRecentFile(const QString &name) override
    {
        recent.removeAll(name);
        recent.prepend(name);
    }
    void RemoveRecentFile(const QString &name) override { recent.removeAll(name); }
    platform::BaudRate SavedBaud() const override { return saved; }
    bool HighestTransferSpeed() const override { return highest; }
    bool AvrProgramVerify() const override { return verify; }
    bool AutoUpdate() const override { return autoUpdate; }
};

inline QByteArray randomBytes(int n, quint32 seed = 7)
{
    QRandomGenerator g(seed);
    QByteArray b(n, '\0');
    for (char &c : b)
        c = char(g.bounded(256));
    return b;
}

// Writes `content` as a binary file and turns it into Intel HEX with objcopy.
inline QString objcopyHex(const QString &dir, const QString &name, const QByteArray &content,
                          const QStringList &extra = {})
{
    const QString bin = dir + "/" + name + ".bin";
    QFile f(bin);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(content);
    f.close();
    const QString hex = dir + "/" + name;
    QProcess p;
    p.start("objcopy", QStringList{"-I", "binary", "-O", "ihex"} + extra + QStringList{bin, hex});
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return {};
    QFile::remove(bin);
    return hex;
}

inline bool haveObjcopy() { return !QStandardPaths::findExecutable("objcopy").isEmpty(); }

// A link, a bootloader dialogue and a simulated bootloader on one pty.
class FlashFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pauses stay full: the bootloader's answer to 'T', which nobody
        // waits for, must land before the next command even on a busy machine.
        ASSERT_TRUE(dir.isValid());
        sim = std::make_unique<sim::SimBootloader>(dir.filePath("tty"));
        ASSERT_TRUE(sim->Start());
        linkEnv.port = sim->DevicePath();
        link = std::make_unique<boardlink::FrameLink>(&linkEnv);
        link->ComPort1.SetPort(linkEnv.port);
        ASSERT_TRUE(link->ComPort1.Open()) << link->ComPort1.ErrorString().toStdString();
        boot = std::make_unique<boardlink::Bootloader>(*link, &flashEnv);
        FillNeeds();
    }
    void TearDown() override
    {
        boot.reset();
        link.reset();
        sim.reset();
    }
    // The hub's and the map's rows of LinkNeeds, answered by the two
    // environments' fields, and the hub's display lines the dialogue names.
    void FillNeeds()
    {
        boardlink::LinkNeeds &n = boardlink::Needs();
        n.ReadOnly = [this] { return linkEnv.readOnly; };
        n.HubVisible = [this] { return linkEnv.hubVisible; };
        n.SetHubTimer = [this](bool on) { linkEnv.hubTimer = on; };
        n.HubTimerRunning = [this] { return linkEnv.hubTimer; };
        QObject::connect(boot.get(), &boardlink::Bootloader::FlashStep, boot.get(),
                         [this](const QString &step) { showLine(3, step); });
        QObject::connect(boot.get(), &boardlink::Bootloader::FlashProgress, boot.get(),
                         [this](int, const QString &shown) { showLine(4, shown); });
        QObject::connect(boot.get(), &boardlink::Bootloader::ReflashStarts, boot.get(), [this](const QStringList &lines) {
            for (int k = 0; k < 4; ++k)
                showLine(k + 1, lines.value(k));
        });
        n.FlashInProgress = [this] { return flashEnv.flashInProgress; };
        n.SetFlashInProgress = [this](bool on) { flashEnv.flashInProgress = on; };
        n.SetHubEnabled = [this](bool on) {
            flashEnv.hubEnabled = on;
            flashEnv.hubEnabledLog.append(on);
        };
    }
    // The hub's display line `line` (1 to 4) shows `text`.
    std::function<void(int line, const QString &text)> showLine = [this](int line, const QString &text) {
        flashEnv.lines[line] = text;
    };
    sim::SimBootloader::Device &attach(int deviceType, int target = 255)
    {
        sim->Devices[target] = sim::SimBootloader::MakeDevice(deviceType);
        return sim->Devices[target];
    }
    QString path(const QString &name) const { return dir.filePath(name); }
    // One row of a table of images: a board, and what a file of that name
    // put into the image, nothing beside it.
    struct ImageCase {
        const char *name;
        int deviceType;
        const char *file;
        QByteArray image;
    };
    void loadImage(int deviceType, const QString &file, const QByteArray &image)
    {
        attach(deviceType);
        boot->FirmwareFileName = path(file);
        std::fill(boot->FlashImage.begin(), boot->FlashImage.end(), 0);
        std::copy(image.begin(), image.end(), boot->FlashImage.begin());
        boot->ProgramSize = std::uint32_t(image.size());
    }
    // The letters of the bootloader commands the simulator took, in order.
    QByteArray letters() const
    {
        QByteArray s;
        for (const auto &c : sim->Commands)
            s += c.letter;
        return s;
    }
    bool messageShown(const QString &text) const
    {
        for (const auto &m : dialogs.messages)
            if (m.text == text)
                return true;
        return false;
    }

    QTemporaryDir dir;
    platform::ScopedScriptedDialogs dialogs;
    LinkEnv linkEnv;
    FlashEnv flashEnv;
    std::unique_ptr<sim::SimBootloader> sim;
    std::unique_ptr<boardlink::FrameLink> link;
    std::unique_ptr<boardlink::Bootloader> boot;
};

} // namespace fwtest
