// The serial-channel window, the joystick monitor and the stick window with
// SDL virtual joysticks (no device, no video: only the joystick subsystem).
#include "hub/joystick/JoystickModule.h"
#include "hub/model/JoystickReadings.h"
#include "hub/windows/UJoystick.h"
#include "hub/windows/UNickRoll.h"
#include "hub/windows/USerChannel.h"
#include "../support/WaitUntil.h"

#include "platform/widgets/FormStorage.h"
#include "platform/widgets/LedMatrix.h"
#include "../support/PrivateUserFolders.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <QAbstractItemView>

#include <SDL.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

// A virtual joystick the test moves; SDL takes the values in at the next update.
class VirtualJoystick {
public:
    // Attaches a virtual gamepad-type device with the given counts of axes, buttons and hats and
    // opens it. If attaching fails, index stays negative and handle stays null, so Ok() reports
    // the failure instead of the test reading a device that is not there.
    VirtualJoystick(int axes, int buttons, int hats)
    {
        index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, axes, buttons, hats);
        if (index >= 0)
            handle = SDL_JoystickOpen(index);
    }
    // Destroying the object unplugs the device, so resetting pad or pad2 in a test is the same as
    // pulling the cable.
    ~VirtualJoystick() { Detach(); }
    bool Ok() const { return handle != nullptr; }
    // Closes the handle and removes the virtual device. A second call returns at once because
    // handle is null, so an explicit Detach followed by the destructor does no harm.
    void Detach()
    {
        if (!handle)
            return;
        // The instance id has to be read before SDL_JoystickClose, because the handle cannot be
        // used after it is closed.
        const SDL_JoystickID id = SDL_JoystickInstanceID(handle);
        SDL_JoystickClose(handle);
        handle = nullptr;
        // The device is looked up by instance id rather than by the stored index, because device
        // indices are renumbered as devices come and go. With pad at 0 and pad2 at 1, detaching
        // pad leaves pad2 at index 0.
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id)
                SDL_JoystickDetachVirtual(i);
    }
    // Values are cut to Sint16. The tests use the full range from -32768 to 32767.
    void Axis(int a, int value) { SDL_JoystickSetVirtualAxis(handle, a, Sint16(value)); }
    void Button(int b, bool down) { SDL_JoystickSetVirtualButton(handle, b, down ? 1 : 0); }
    // Only hat 0 is ever set; the tests attach one hat at most.
    void Hat(Uint8 value) { SDL_JoystickSetVirtualHat(handle, 0, value); }

    // The device index at the moment of attaching; it is not updated when other devices are
    // detached.
    int index = -1;
    SDL_Joystick *handle = nullptr;
};

// Each test gets private user folders in a temporary directory, so settings stored by one test
// (FormCloseQuery, the deadzone flag, the stick mode) are seen only within that test. Only the SDL
// joystick subsystem is started.
class Joysticks : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        userFolders.emplace(dir.path());
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        // The tests expect their virtual devices at indices 0 and 1. A real joystick would take
        // index 0 and shift every expectation.
        ASSERT_EQ(SDL_NumJoysticks(), 0) << "a real joystick is attached";
    }
    // The monitor and the window are destroyed before the devices are detached and before the
    // subsystem is shut down, so no joystick is read after SDL_QuitSubSystem. The user folders are
    // dropped last.
    void TearDown() override
    {
        // FJoystick is a global set by MonitorShowsTheLastRead; resetting it to nullptr keeps
        // later tests from seeing a deleted window.
        delete FJoystick;
        FJoystick = nullptr;
        window.reset();
        pad.reset();
        pad2.reset();
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        userFolders.reset();
    }
    TFSerChannel &makeWindow()
    {
        // Calling makeWindow again builds a new window and destroys the previous one, which is how
        // StoreAndRestore and DeadzoneFlagIsKeptAndStored get a fresh window that reads the stored
        // setup.
        window = std::make_unique<TFSerChannel>(nullptr, hub::LoadJoystickReader());
        window->JoyTimer->stop();   // ticks are the test's
        return *window;
    }
    void attach(int axes = 6, int buttons = 12, int hats = 1)
    {
        pad = std::make_unique<VirtualJoystick>(axes, buttons, hats);
        ASSERT_TRUE(pad->Ok()) << SDL_GetError();
    }
    // A serial row's value as the window shows it in An[i].
    static int row(TFSerChannel &w, int i) { return w.An[i]->value(); }
    // Twenty seconds is the ceiling for waits that depend on the window's own timer.
    static bool waitFor(const std::function<bool()> &done) { return waitUntil(done, 20000); }

    QTemporaryDir dir;
    // The folders are optional so they can be created only after dir is known to be valid, and
    // dropped before dir is deleted.
    std::optional<PrivateUserFolders> userFolders;
    std::unique_ptr<VirtualJoystick> pad, pad2;
    std::unique_ptr<TFSerChannel> window;
};

TEST_F(Joysticks, ReaderMapsAxesButtonsHatAndAbsence)
{
    QString error;
    const std::unique_ptr<hub::JoystickReader> loaded = hub::LoadJoystickReader(&error);
    ASSERT_TRUE(loaded) << error.toStdString();
    hub::JoystickReader &reader = *loaded;
    hub::JoyInfo info;
    hub::JoyCaps caps;
    // With no device, both index 0 and index 1 report kJoyUnplugged.
    EXPECT_EQ(reader.GetPos(0, info), hub::kJoyUnplugged);
    EXPECT_EQ(reader.GetDevCaps(1, caps), hub::kJoyUnplugged);
    attach(2, 12, 1);
    ASSERT_EQ(reader.GetDevCaps(0, caps), hub::kJoyOk);
    // A present axis has a maximum of 65535. Z is absent on a two-axis pad, so its maximum is 0.
    EXPECT_EQ(caps.wXmax, 65535u);
    EXPECT_EQ(caps.wYmax, 65535u);
    EXPECT_EQ(caps.wZmax, 0u);
    // A position is the SDL value plus 32768: 32767 gives 65535 and -32768 gives 0. Button n sets
    // bit n, so buttons 0 and 11 give 1 | 2048. LEFTDOWN is 225 degrees, reported in hundredths as
    // 22500.
    pad->Axis(0, 32767);
    pad->Axis(1, -32768);
    pad->Button(0, true);
    pad->Button(11, true);
    pad->Hat(SDL_HAT_LEFTDOWN);
    ASSERT_EQ(reader.GetPos(0, info), hub::kJoyOk);
    EXPECT_EQ(info.dwXpos, 65535u);
    EXPECT_EQ(info.dwYpos, 0u);
    EXPECT_EQ(info.dwButtons, 1u | (1u << 11));
    EXPECT_EQ(info.dwPOV, 22500u);
    pad->Hat(SDL_HAT_CENTERED);
    ASSERT_EQ(reader.GetPos(0, info), hub::kJoyOk);
    EXPECT_EQ(info.dwPOV, hub::kPovCentered);
    EXPECT_EQ(reader.GetPos(1, info), hub::kJoyUnplugged);
    // After the unplug the reader reports index 0 as gone. A new pad takes index 0 again, and the
    // same reader sees it without being reloaded.
    pad->Detach();
    EXPECT_EQ(reader.GetPos(0, info), hub::kJoyUnplugged);
    attach(2, 12, 1);
    EXPECT_EQ(reader.GetPos(0, info), hub::kJoyOk);
}

TEST_F(Joysticks, NoReadsWhileNoneIsAttachedAPlugStartsThem)
{
    TFSerChannel &w = makeWindow();
    // A 5 ms interval makes the window's few reads without a device, and its stop, happen quickly.
    w.JoyTimer->setInterval(5);
    w.JoyTimer->start();
    // No joystick: a few reads, then none until a device is added.
    ASSERT_TRUE(waitFor([&] { return !w.JoyTimer->isActive(); }));
    EXPECT_EQ(w.windowTitle(), "no joystick");
    attach();
    ASSERT_TRUE(waitFor([&] { return w.windowTitle() == "joystick active"; }));
    EXPECT_TRUE(w.JoyTimer->isActive());
    // Unplugged: the reads stop again; plugged again, they come back.
    pad->Detach();
    ASSERT_TRUE(waitFor([&] { return !w.JoyTimer->isActive(); }));
    EXPECT_EQ(w.windowTitle(), "no joystick");
    attach();
    ASSERT_TRUE(waitFor([&] { return w.windowTitle() == "joystick active"; }));
}

TEST_F(Joysticks, RowsFollowTheirSources)
{
    attach();
    TFSerChannel &w = makeWindow();
    // absolute, relative, inverted, button 1, button 12, hat 180, hat 0, relative inverted
    const int codes[8] = {1, 2, 3, 25, 36, 41, 37, 4};
    for (int i = 0; i < 8; ++i)
        w.ChannelSourceItemClick(i, codes[i]);
    // Traced values: the X axis at its maximum gives 125 for absolute and -125 for inverted.
    // Relative rows move by 31 a tick, so +31 and -31. Button 1 down gives 125 and button 12 up
    // gives -125. The hat pointing down (180 degrees) gives 125 for the 180 item and -125 for the
    // 0 item.
    pad->Axis(0, 32767);
    pad->Button(0, true);
    pad->Hat(SDL_HAT_DOWN);
    w.JoyTimerTimer();
    EXPECT_EQ(w.JoyTimer->interval(), TFSerChannel::kReadInterval);
    EXPECT_EQ(w.windowTitle(), "Set Serial Channels");   // joystick from the first tick: the first look stays
    const int want[8] = {125, 31, -125, 125, -125, 125, -125, -31};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(row(w, i), want[i]) << "row " << i;
    // Row 2 holds -125, which is sent as its two's-complement byte 256 - 125 = 131 = 0x83.
    EXPECT_EQ(w.SerialChannels()[2], 0x83);
    EXPECT_EQ(w.SerialChannels()[1], 31);

    pad->Button(0, false);
    pad->Button(11, true);
    pad->Hat(SDL_HAT_CENTERED);
    // Four more ticks take the relative rows from 31 through 62, 93 and 124 to 155. That is held
    // at 125, and at -125 for the inverted relative row.
    for (int t = 0; t < 4; ++t)
        w.JoyTimerTimer();
    EXPECT_EQ(row(w, 1), 125);    // held: +31 a tick, shown and sent as 125
    EXPECT_EQ(row(w, 7), -125);
    EXPECT_EQ(w.ECh[1]->value(), 125);
    // Button 1 released drops to -125 and button 12 pressed rises to 125. With the hat centred,
    // both hat items read -125.
    EXPECT_EQ(row(w, 3), -125);
    EXPECT_EQ(row(w, 4), 125);
    EXPECT_EQ(row(w, 5), -125);
    EXPECT_EQ(row(w, 6), -125);   // centred: the 0 degree item too
    EXPECT_EQ(row(w, 8), 0);      // no source: left alone
}

TEST_F(Joysticks, UnplugAndPlugAgain)
{
    attach();
    TFSerChannel &w = makeWindow();
    w.ChannelSourceItemClick(0, 1);
    w.ExternalSourceItemClick(0, 1);
    pad->Axis(0, 32767);
    w.JoyTimerTimer();
    ASSERT_EQ(row(w, 0), 125);
    EXPECT_TRUE(w.JoystickAssignmentsValid());

    // Two ticks after the unplug, the test expects no joystick, invalid assignments, a visible
    // warning, every source box reset to index 0 and disabled, and every manual field enabled.
    pad->Detach();
    w.JoyTimerTimer();
    w.JoyTimerTimer();
    EXPECT_EQ(w.windowTitle(), "no joystick");
    EXPECT_FALSE(w.JoystickAssignmentsValid());
    EXPECT_FALSE(w.LJoystickWarning->isHidden());
    for (int i = 0; i < TFSerChannel::kRows; ++i) {
        EXPECT_EQ(w.CBChannel[i]->currentIndex(), 0);
        EXPECT_FALSE(w.CBChannel[i]->isEnabled());
        EXPECT_TRUE(w.ECh[i]->isEnabled());
    }
    EXPECT_EQ(row(w, 0), 125);      // keeps its last value
    EXPECT_EQ(w.ExAn[0]->value(), 125);
    // Manual entry: the keys act.
    w.FormKeyPress('x');
    EXPECT_EQ(row(w, 0), -125);
    EXPECT_EQ(w.VrTrackBar[0]->value(), -1);
    w.FormKeyPress('w');
    EXPECT_EQ(row(w, 0), 125);
    EXPECT_EQ(w.VrTrackBar[0]->value(), 1);
    w.ECh[4]->setValue(125);
    w.CommitRow(4);
    w.FormKeyPress('u');
    EXPECT_EQ(row(w, 4), 125);
    w.FormKeyPress('j');
    EXPECT_EQ(row(w, 4), 0);
    w.FormKeyPress('k');
    EXPECT_EQ(row(w, 5), -1);

    // After a replug the source boxes are enabled again but stay at index 0, and the manual fields
    // are disabled. The keys that follow change no row.
    attach();
    w.JoyTimerTimer();
    EXPECT_EQ(w.windowTitle(), "joystick active");
    for (int i = 0; i < TFSerChannel::kRows; ++i) {
        EXPECT_EQ(w.CBChannel[i]->currentIndex(), 0);
        EXPECT_TRUE(w.CBChannel[i]->isEnabled());
        EXPECT_FALSE(w.ECh[i]->isEnabled());
    }
    w.FormKeyPress('u');
    w.FormKeyPress('x');
    EXPECT_EQ(row(w, 4), 0);
    EXPECT_EQ(row(w, 0), 125);
    w.JoyTimerTimer();
    // The warning is checked after a further tick, because in these tests it follows the validity
    // of the assignments only on the next read.
    EXPECT_TRUE(w.LJoystickWarning->isHidden());
}

TEST_F(Joysticks, MissingAxisLeavesTheRow)
{
    // A pad with two axes, four buttons and no hat has no Z axis. Rows sourced from Z keep the
    // values committed to them, the external row on Z shows 0, and Y at its maximum gives 125. A
    // missing axis does not make the assignments invalid.
    attach(2, 4, 0);
    TFSerChannel &w = makeWindow();
    w.ChannelSourceItemClick(0, 9);    // Z
    w.ChannelSourceItemClick(1, 10);   // Z-rel
    w.ChannelSourceItemClick(2, 5);    // Y
    w.ExternalSourceItemClick(1, 5);   // 0: Z
    w.ECh[0]->setValue(40);
    w.CommitRow(0);
    w.ECh[1]->setValue(-30);
    w.CommitRow(1);
    pad->Axis(1, 32767);
    w.JoyTimerTimer();
    EXPECT_EQ(row(w, 0), 40);
    EXPECT_EQ(row(w, 1), -30);
    EXPECT_EQ(w.ExAn[1]->value(), 0);
    EXPECT_EQ(row(w, 2), 125);
    EXPECT_TRUE(w.JoystickAssignmentsValid());
}

TEST_F(Joysticks, ExternalRowsAndTheSecondJoystick)
{
    attach();
    TFSerChannel &w = makeWindow();
    // The external menu codes 1 to 8 belong to joystick 0 and code 9 to joystick 1. Both X and Y
    // are at their maximum, so the inverted Y external row shows -125.
    w.ExternalSourceItemClick(0, 1);   // GAS: 0: X
    w.ExternalSourceItemClick(1, 4);   // YAW: 0: Y-inv
    w.ExternalSourceItemClick(2, 9);   // NICK: 1: X
    pad->Axis(0, 32767);
    pad->Axis(1, 32767);
    w.JoyTimerTimer();
    EXPECT_EQ(w.ExAn[0]->value(), 125);
    EXPECT_EQ(w.ExCh[0]->value(), 125);
    EXPECT_EQ(w.ExAn[1]->value(), -125);
    EXPECT_EQ(row(w, 0), 0);   // external rows touch no serial row
    EXPECT_FALSE(w.JoystickAssignmentsValid());   // joystick 1 is not there
    w.JoyTimerTimer();
    EXPECT_FALSE(w.LJoystickWarning->isHidden());

    // The second pad takes index 1, which makes the assignments valid again.
    pad2 = std::make_unique<VirtualJoystick>(4, 4, 0);
    ASSERT_TRUE(pad2->Ok());
    pad2->Axis(0, -32768);
    w.JoyTimerTimer();
    EXPECT_TRUE(w.JoystickAssignmentsValid());
    // Joystick 1 arrived after start: its capabilities were never read, so its
    // row cannot be scaled and stays.
    EXPECT_EQ(w.ExAn[2]->value(), 0);
    // The inverted YAW slider holds -125 and is sent as the byte 131.
    EXPECT_EQ(w.ExternSliders()[1], std::uint8_t(-125));
}

// The poll reads the window's model, not the window: after every change the
// model holds what the window would send.
TEST_F(Joysticks, TheModelFollowsWhatTheWindowWouldSend)
{
    attach();
    pad->Axis(0, 32767);
    TFSerChannel &w = makeWindow();
    w.ChannelSourceItemClick(0, 1);   // X
    w.JoyTimerTimer();
    ASSERT_EQ(row(w, 0), 125);
    hub::TransferSwitches model;
    // From here on, the model follows the window's switches, and after each step it must hold the
    // same serial channels, external sliders and validity as the window.
    w.FollowSwitches(model);
    auto sameAsWindow = [&](const char *step) {
        EXPECT_EQ(model.SerialChannels(), w.SerialChannels()) << step;
        EXPECT_EQ(model.ExternSliders(), w.ExternSliders()) << step;
        EXPECT_EQ(model.JoystickAssignmentsValid(), w.JoystickAssignmentsValid()) << step;
    };
    sameAsWindow("followed after a read");
    EXPECT_EQ(model.SerialChannels()[0], 125);
    EXPECT_TRUE(model.JoystickAssignmentsValid());

    const std::vector<std::pair<const char *, std::function<void()>>> steps = {
        {"the joystick moved", [&] {
             pad->Axis(0, -32768);
             w.JoyTimerTimer();
         }},
        {"an external row on joystick 1, not there", [&] {
             w.ExternalSourceItemClick(0, 9);
             w.JoyTimerTimer();
         }},
        {"an external row on joystick 0", [&] {
             w.ExternalSourceItemClick(0, 1);
             w.JoyTimerTimer();
         }},
        {"unplugged", [&] {
             pad->Detach();
             w.JoyTimerTimer();
         }},
        {"a key", [&] { w.FormKeyPress('e'); }},
        {"a value entered", [&] {
             w.ECh[11]->setValue(-77);
             w.CommitRow(11);
         }},
    };
    for (const auto &[step, act] : steps) {
        act();
        sameAsWindow(step);
    }
    // Final values: row 0 is -125 from the axis at -32768, row 1 is 125 from the key 'e' pressed
    // while unplugged, and row 11 is the committed -77. The external slider keeps -125 from
    // joystick 0, and validity is false after the unplug.
    EXPECT_EQ(std::int8_t(model.SerialChannels()[0]), -125);
    EXPECT_EQ(model.SerialChannels()[1], 125);
    EXPECT_EQ(std::int8_t(model.SerialChannels()[11]), -77);
    EXPECT_EQ(std::int8_t(model.ExternSliders()[0]), -125);
    EXPECT_FALSE(model.JoystickAssignmentsValid());
}

TEST_F(Joysticks, MonitorShowsTheLastRead)
{
    attach();
    TFSerChannel &w = makeWindow();
    hub::JoystickReadings readings;
    // The window writes each read into readings, and the monitor shows only what is stored there.
    w.WriteReadings(readings);
    FJoystick = new TFJoystick;
    FJoystick->Follow(readings);
    pad->Axis(0, 32767);
    pad->Axis(2, -32768);
    pad->Button(0, true);
    pad->Button(2, true);
    pad->Hat(SDL_HAT_RIGHT);
    w.JoyTimerTimer();
    FJoystick->show();
    EXPECT_TRUE(FJoystick->Timer1->isActive());
    // Traced positions: axis 0 at 32767 gives 65535, the untouched axis 1 gives 32768, and axis 2
    // at -32768 gives 0. Buttons 0 and 2 give the mask 1 | 4 = 5, shown as "5". The hat pointing
    // right is 90 degrees, with a needle of length 30.
    EXPECT_EQ(FJoystick->Axis->Maximum(), 65535u);
    FJoystick->Timer1Timer();
    EXPECT_EQ(FJoystick->windowTitle(), "OK: joystick active");
    EXPECT_EQ(FJoystick->Axis->Position(0), 65535u);
    EXPECT_EQ(FJoystick->Axis->Position(1), 32768u);
    EXPECT_EQ(FJoystick->Axis->Position(2), 0u);
    for (int n = 0; n < 12; ++n)
        EXPECT_EQ(FJoystick->Buttons[n]->Active(), n == 0 || n == 2) << n;
    EXPECT_EQ(FJoystick->LButtons->text(), "5");
    EXPECT_EQ(FJoystick->POV->Heading(), 90);
    EXPECT_EQ(FJoystick->POV->NeedleLength(), 30);
    EXPECT_EQ(FJoystick->LPOV->text(), QString("90") + QChar(0xB0));

    // A centred hat shortens the needle to 0 and empties the angle label.
    pad->Hat(SDL_HAT_CENTERED);
    w.JoyTimerTimer();
    FJoystick->Timer1Timer();
    EXPECT_EQ(FJoystick->POV->NeedleLength(), 0);
    EXPECT_TRUE(FJoystick->LPOV->text().isEmpty());

    // Choosing the second joystick, which is absent, shows the error title but leaves the bars as
    // they were. Closing the monitor stops its timer.
    FJoystick->RBJoy2->setChecked(true);
    FJoystick->Timer1Timer();
    EXPECT_EQ(FJoystick->windowTitle(), "ERROR: joystick is not connected to the system");
    EXPECT_EQ(FJoystick->Axis->Position(0), 65535u);   // bars keep their values
    FJoystick->close();
    EXPECT_FALSE(FJoystick->Timer1->isActive());
}

TEST_F(Joysticks, StoreAndRestore)
{
    attach();
    {
        // The first window stores X-rel at index 2 and Button 5 at index 29 as serial sources,
        // plus an external source, when FormCloseQuery runs.
        TFSerChannel &w = makeWindow();
        w.JoyTimerTimer();
        w.ChannelSourceItemClick(0, 2);    // X-rel
        w.ChannelSourceItemClick(1, 29);   // Button 5
        w.ExternalSourceItemClick(3, 7);
        w.FormCloseQuery();
    }
    pad->Detach();
    {
        TFSerChannel &w = makeWindow();
        w.JoyTimerTimer();
        // Without a joystick the read fails. The window then keeps the stored serial sources,
        // stores the new external one, and restores no serial source.
        ASSERT_NE(w.JoyResult[0], hub::kJoyOk);
        w.ExternalSourceItemClick(3, 2);
        w.FormCloseQuery();   // serial sources kept, external ones stored
        w.RestoreJoystickSetup();
        EXPECT_EQ(w.CBChannel[0]->currentIndex(), 0);   // unreadable: no serial source restored
        EXPECT_EQ(w.EXTChannel[3]->currentIndex(), 2);
    }
    attach();
    TFSerChannel &w = makeWindow();
    // Committed values are overwritten by a restore only for relative rows, which start at 0; the
    // button row keeps its 50.
    w.ECh[0]->setValue(50);
    w.CommitRow(0);
    w.ECh[1]->setValue(50);
    w.CommitRow(1);
    w.RestoreJoystickSetup();
    EXPECT_EQ(w.CBChannel[0]->currentIndex(), 2);
    EXPECT_EQ(w.CBChannel[1]->currentIndex(), 29);
    EXPECT_EQ(w.EXTChannel[3]->currentIndex(), 2);
    EXPECT_EQ(row(w, 0), 0);    // relative rows start at 0
    EXPECT_EQ(row(w, 1), 50);
    // Once only.
    w.ChannelSourceItemClick(0, 5);
    // A second restore changes nothing, so the choice made after the first one stays.
    w.RestoreJoystickSetup();
    EXPECT_EQ(w.CBChannel[0]->currentIndex(), 5);
}

TEST_F(Joysticks, DeadzoneFlagIsKeptAndStored)
{
    TFSerChannel &w = makeWindow();
    EXPECT_EQ(w.JoyInfo[0].dwFlags, hub::kJoyReturnAll);
    // Only joystick 0 gets the deadzone flag. No FormCloseQuery runs here, so the second window
    // reads what was stored when the action was triggered.
    w.Usedeadzone1->trigger();
    EXPECT_EQ(w.JoyInfo[0].dwFlags, hub::kJoyReturnAll | hub::kJoyUseDeadzone);
    EXPECT_EQ(w.JoyInfo[1].dwFlags, hub::kJoyReturnAll);
    TFSerChannel &again = makeWindow();
    again.RestoreJoystickSetup();
    EXPECT_TRUE(again.Usedeadzone1->isChecked());
    EXPECT_EQ(again.JoyInfo[0].dwFlags, hub::kJoyReturnAll | hub::kJoyUseDeadzone);
}

TEST_F(Joysticks, SticksByModeAndTheStoredMode)
{
    {
        TFNickRoll w;
        EXPECT_EQ(w.windowTitle(), "Balance");
        w.show();
        EXPECT_EQ(w.CBMode->currentText(), "Mode 2");
        // The grids are 25 cells wide, so cell 312 (12 * 25 + 12) is the centre cell of each grid
        // when all sticks are at 0.
        w.ShowSticks(0, 0, 0, 0);
        EXPECT_TRUE(w.Raster1->Cell(312));
        EXPECT_TRUE(w.Raster2->Cell(312));
        // With these values the first grid lights only cell 24, the last cell of the top row. The
        // second grid lights cell 13 * 25 + 12, the cell just below its centre.
        w.ShowSticks(127, -128, 0, -5);
        EXPECT_TRUE(w.Raster1->Cell(24));
        EXPECT_FALSE(w.Raster1->Cell(312));   // one lit cell
        EXPECT_TRUE(w.Raster2->Cell(13 * 25 + 12));
        EXPECT_EQ(w.SGas->value(), 127);
        EXPECT_EQ(w.SYaw->value(), -128);
        EXPECT_EQ(w.SNick->value(), -5);
        w.CBMode->setCurrentIndex(3);
        EXPECT_EQ(w.ModeTag(), 3);
    }
    // The mode index chosen in the first window, 3, is what a new window shows as "Mode 4".
    TFNickRoll w;
    w.show();
    EXPECT_EQ(w.CBMode->currentText(), "Mode 4");
}

} // namespace

namespace {

// A source box is set only through its menu: keys typed into it and a click
// or a double click on it open no list to choose from.
TEST_F(Joysticks, ASourceBoxTakesNoChoiceButFromItsMenu)
{
    attach();
    TFSerChannel &w = makeWindow();
    w.show();
    const struct {
        const char *attempt;
        std::function<void(QComboBox *)> act;
    } attempts[] = {
        {"arrow keys", [](QComboBox *b) { QTest::keyClick(b, Qt::Key_Down); }},
        {"the list's keys", [](QComboBox *b) { QTest::keyClick(b, Qt::Key_F4); QTest::keyClick(b, Qt::Key_Down, Qt::AltModifier); }},
        {"a letter", [](QComboBox *b) { QTest::keyClick(b, Qt::Key_B); }},
        {"a click", [](QComboBox *b) { QTest::mouseClick(b, Qt::LeftButton); }},
        {"a double click", [](QComboBox *b) { QTest::mouseDClick(b, Qt::LeftButton); }},
    };
    // The same attempts are made on a serial source box and on an external one, both of which have
    // to be enabled and focused for the keys to reach them.
    for (QComboBox *box : {w.CBChannel[0], w.EXTChannel[0]}) {
        SCOPED_TRACE(box->objectName().toStdString());
        ASSERT_TRUE(box->isEnabled());
        box->setFocus(Qt::TabFocusReason);
        const int before = box->currentIndex();
        for (const auto &a : attempts) {
            SCOPED_TRACE(a.attempt);
            a.act(box);
            EXPECT_FALSE(box->view()->isVisible()) << "the list opened";
            // If a list does open, the next item is chosen and the list is closed. The index check
            // then shows whether the box took the choice, and the next attempt starts with the
            // list closed.
            if (box->view()->isVisible()) {
                QTest::keyClick(box->view(), Qt::Key_Down);
                QTest::keyClick(box->view(), Qt::Key_Return);
                box->hidePopup();
            }
            EXPECT_EQ(box->currentIndex(), before);
        }
    }
}

} // namespace
