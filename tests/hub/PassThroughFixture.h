#pragma once

// The hub on a pseudo-terminal with the simulated boards behind the
// WayBoard's pass-through: the line reaches the HelmBoard only after 'u' {0}.
// The windows the hub opens are recorded instead of shown.
#include "HubFixture.h"

#include "hub/windows/UStatusInfo.h"
#include "platform/widgets/ProgramControl.h"

#include "SimBoards.h"
#include "SimPassThrough.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QPlainTextEdit>
#include <QStringList>

#include <functional>

inline bool waitUntil(const std::function<bool()> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Records the owner of every message box besides what ScriptedDialogs keeps.
struct OwnerRecordingDialogs : platform::ScriptedDialogs {
    std::vector<QWidget *> owners;
    int MessageBox(QWidget *owner, const platform::ShownMessage &msg) override
    {
        owners.push_back(owner);
        return ScriptedDialogs::MessageBox(owner, msg);
    }
};

class PassThroughFixture : public HubFixture {
protected:
    void SetUp() override
    {
        HubFixture::SetUp();
        platform::SetDialogProvider(&shown);
        sim = std::make_unique<sim::SimBoards>(dir.filePath("tty"));
        ASSERT_TRUE(sim->Start());
        pass = std::make_unique<sim::SimPassThrough>(*sim);
        env.port = sim->DevicePath();
        link->ComPort1.SetPort(env.port);
        ASSERT_TRUE(link->ComPort1.Open()) << link->ComPort1.ErrorString().toStdString();
        hub::HubSeams &s = hub::Seams();
        s.AlwaysExtendedSettings = [this] { return alwaysExtended; };
        s.SetEditorExpertView = [this](bool on) { expertView = on; };
        s.ShowSettingsEditor = [this] { opened("editor"); };
        s.SetMotorSelectorEnabled = [this](bool on) { motorSelectorEnabled = on; };
        s.ShowMotorSettings = [this] { opened("motors"); };
        s.ShowTemperatureSettings = [this] { opened("temperature"); };
        s.ShowMemoryCard = [this] { opened("memory card"); };
        s.ShowGps = [this] { opened("gps"); };
        s.ShowMap = [this] { opened("map"); };
        program::SetModalHandlerForTests([this](QDialog *d) {
            opened(d->objectName());
            return onModal ? onModal(d) : 1;
        });
    }
    void TearDown() override
    {
        program::SetModalHandlerForTests(nullptr);
        status.reset();
        hubWindow.reset();
        link.reset();
        pass.reset();
        sim.reset();
        platform::SetDialogProvider(&dialogs);
        HubFixture::TearDown();
    }

    void opened(const QString &what)
    {
        windows << what;
        addressAtOpen.push_back(link->LastFrameAddress);
        timerAtOpen.push_back(hubWindow && hubWindow->Timer1->isActive());
    }

    // The hub, polling, with the link at the WayBoard and its version known.
    TFDebug &startHub()
    {
        hubWindow = std::make_unique<TFDebug>();
        hubWindow->AttachLink(link.get());
        // Ticks are counted, not timed: a faster timer runs the same schedule.
        hubWindow->Timer1->setInterval(10);
        hubWindow->show();
        return *hubWindow;
    }
    bool reaches(std::uint8_t address, int ms = 5000)
    {
        return waitUntil([&] { return link->LastFrameAddress == address && hubWindow->State.VersionKnown; }, ms);
    }
    TFStatusInfo &makeStatusWindow()
    {
        status = std::make_unique<TFStatusInfo>();
        status->AttachLink(link.get());
        FStatusInfo = status.get();
        return *status;
    }
    int framesSince(char letter, std::size_t since) const
    {
        int n = 0;
        for (std::size_t i = since; i < sim->Received.size(); ++i)
            n += sim->Received[i].letter == letter;
        return n;
    }

    OwnerRecordingDialogs shown;
    std::unique_ptr<sim::SimBoards> sim;
    std::unique_ptr<sim::SimPassThrough> pass;
    std::unique_ptr<TFStatusInfo> status;
    std::function<int(QDialog *)> onModal;
    QStringList windows;
    std::vector<std::uint8_t> addressAtOpen;
    std::vector<bool> timerAtOpen;
    bool alwaysExtended = false;
    bool expertView = false;
    bool motorSelectorEnabled = false;
};
