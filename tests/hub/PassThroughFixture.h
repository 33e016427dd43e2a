/*
 * A gtest fixture that runs the hub over the base pseudo-terminal fixture, with a pass-through
 * simulator in front of the simulated boards. SetUp installs a recording dialog provider first and
 * then replaces the hub's window-opening hooks and its modal-dialog runner with lambdas. Those
 * lambdas log each window's name together with the link's last frame address and the poll timer
 * state at that moment. Tests build the hub window, link and optional status window through these
 * members. TearDown releases them in reverse order before restoring the base dialogs.
 */
#pragma once

// The hub on a pseudo-terminal with the simulated boards behind the
// WayBoard's pass-through: the line reaches the HelmBoard only after 'u' {0}.
// The windows the hub opens are recorded instead of shown.
#include "HubPtyFixture.h"

#include "hub/windows/UStatusInfo.h"
#include "platform/widgets/ProgramControl.h"

#include "SimPassThrough.h"

#include <QDialog>
#include <QPlainTextEdit>
#include <QStringList>

#include <functional>
#include <optional>

// Records the owner of every message box besides what ScriptedDialogs keeps.
struct OwnerRecordingDialogs : platform::ScriptedDialogs {
    // Each message box's owner, in the order the boxes were asked for.
    std::vector<QWidget *> owners;
    int MessageBox(QWidget *owner, const platform::ShownMessage &msg) override
    {
        owners.push_back(owner);
        return ScriptedDialogs::MessageBox(owner, msg);
    }
};

class PassThroughFixture : public HubPtyFixture {
protected:
    void SetUp() override
    {
        // The dialog provider is installed before the base SetUp, so boxes raised while the hub
        // starts are recorded too.
        platform::SetDialogProvider(&shown);
        ASSERT_NO_FATAL_FAILURE(HubPtyFixture::SetUp());
        pass = std::make_unique<sim::SimPassThrough>(*sim);
        hub::HubNeeds &s = hub::Needs();
        s.AlwaysExtendedSettings = [this] { return alwaysExtended; };
        s.SetEditorExpertView = [this](bool on) { expertView = on; };
        s.ShowSettingsEditor = [this] { opened("editor"); };
        s.SetMotorSelectorEnabled = [this](bool on) { motorSelectorEnabled = on; };
        s.ShowMotorSettings = [this] { opened("motors"); };
        s.ShowTemperatureSettings = [this] { opened("temperature"); };
        s.ShowMemoryCard = [this] { opened("memory card"); };
        s.ShowGps = [this] { opened("gps"); };
        s.ShowMap = [this] { opened("map"); };
        program::Environment caught;
        // Modal dialogs are not run. The lambda returns what onModal decides, or 1 when no handler
        // is set.
        caught.showModal = [this](QDialog *d) {
            opened(d->objectName());
            return onModal ? onModal(d) : 1;
        };
        environment.emplace(caught);
    }
    void TearDown() override
    {
        // The environment is dropped first, so no caught dialog outlives the windows it refers to.
        // The owned objects go before the base teardown, and the dialogs from the base are
        // restored.
        environment.reset();
        status.reset();
        hubWindow.reset();
        link.reset();
        pass.reset();
        platform::SetDialogProvider(&dialogs);
        HubPtyFixture::TearDown();
    }

    void opened(const QString &what)
    {
        windows << what;
        // This reads link unconditionally, so every hook above may only fire while link is set.
        addressAtOpen.push_back(link->LastFrameAddress);
        timerAtOpen.push_back(hubWindow && hubWindow->Timer1->isActive());
    }

    // The link at `address` and the hub knowing its version.
    bool reaches(std::uint8_t address, int ms = 5000)
    {
        return waitUntil([&] { return link->LastFrameAddress == address && hubWindow->State.VersionKnown; }, ms);
    }
    TFStatusInfo &makeStatusWindow()
    {
        status = std::make_unique<TFStatusInfo>();
        status->AttachLink(link.get());
        // The status window is wired to the hub only if a hub window exists. Otherwise it just
        // follows the link.
        if (hubWindow) {
            hubWindow->StatusInfo = status.get();
            hubWindow->StatusChoice = &statusChoice;
            status->Follow(statusChoice);
        }
        return *status;
    }
    int framesSince(char letter, std::size_t since) const { return countSince(letter, since); }

    OwnerRecordingDialogs shown;
    std::unique_ptr<sim::SimPassThrough> pass;
    std::unique_ptr<TFStatusInfo> status;
    hub::StatusChoice statusChoice;
    std::function<int(QDialog *)> onModal;
    // Modal windows are caught, not run.
    std::optional<program::ScopedEnvironment> environment;
    QStringList windows;
    std::vector<std::uint8_t> addressAtOpen;
    std::vector<bool> timerAtOpen;
    bool alwaysExtended = false;
    bool expertView = false;
    bool motorSelectorEnabled = false;
};
