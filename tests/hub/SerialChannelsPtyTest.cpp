// End to end: the serial-channel window's sliders reach the simulated
// HelmBoard through the hub's scheduler, the real port code and a pty.
#include "HubPtyFixture.h"

#include "hub/joystick/JoystickModule.h"
#include "hub/windows/USerChannel.h"

#include <QCheckBox>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <SDL.h>

namespace {

class SerialChannelsPty : public HubPtyFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HubPtyFixture::SetUp());
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        ser = std::make_unique<TFSerChannel>(nullptr, hub::LoadJoystickReader());
        ser->JoyTimer->setInterval(10);
        // As in the program: the poll reads the model the window writes.
        ser->FollowSwitches(transfer);
        hub::HubNeeds &s = hub::Needs();
        hub::TransferSwitches *t = &transfer;
        s.SerChannelActive = [t] { return t->Get().serialActive; };
        s.ExtCmdActive = [t] { return t->Get().externalActive; };
        s.UseExtCmdInsteadOfRC = [t] { return t->Get().externalInsteadOfRC; };
        s.JoystickAssignmentsValid = [t] { return t->JoystickAssignmentsValid(); };
        s.SerialChannels = [t] { return t->SerialChannels(); };
        s.ExternSliders = [t] { return t->ExternSliders(); };
    }
    void TearDown() override
    {
        hubWindow.reset();
        link.reset();
        sim.reset();
        ser.reset();
        if (pad) {
            SDL_JoystickClose(pad);
            SDL_JoystickDetachVirtual(padIndex);
        }
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        HubPtyFixture::TearDown();
    }
    hub::TransferSwitches transfer;
    std::unique_ptr<TFSerChannel> ser;
    SDL_Joystick *pad = nullptr;
    int padIndex = -1;
};

TEST_F(SerialChannelsPty, SlidersAndJoystickReachTheHelmBoard)
{
    startHub();
    // No joystick: 'y' carries the hand-set sliders, 'b' never goes out.
    const int values[12] = {-125, 125, -1, 0, 1, 64, -64, 100, -100, 5, -5, 7};
    for (int i = 0; i < 12; ++i) {
        ser->ECh[i]->setValue(values[i]);
        ser->CommitRow(i);
    }
    ser->ChkSerChannelActive->setChecked(true);
    ser->ChkExtCmdActive->setChecked(true);
    ASSERT_TRUE(waitUntil([&] { return sim->CountOf('y') >= 3; }, 10000));
    const sim::SimFrame *y = sim->LastOf('y');
    EXPECT_EQ(y->address, 1);
    ASSERT_EQ(y->payload.size(), 12);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(std::int8_t(y->payload[i]), values[i]) << i;
    EXPECT_EQ(sim->CountOf('b'), 0);
    EXPECT_FALSE(ser->LJoystickWarning->isHidden());

    // A virtual joystick on the external rows: 'b' in the order NICK, ROLL, YAW, GAS.
    padIndex = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 4, 4, 0);
    ASSERT_GE(padIndex, 0) << SDL_GetError();
    pad = SDL_JoystickOpen(padIndex);
    ASSERT_TRUE(pad);
    ser->ExternalSourceItemClick(0, 1);   // GAS: X
    ser->ExternalSourceItemClick(1, 3);   // YAW: Y
    ser->ExternalSourceItemClick(2, 6);   // NICK: Z-inv
    ser->ExternalSourceItemClick(3, 7);   // ROLL: R
    SDL_JoystickSetVirtualAxis(pad, 0, 32767);    // +125
    SDL_JoystickSetVirtualAxis(pad, 1, -32768);   // -125
    SDL_JoystickSetVirtualAxis(pad, 2, 32767);    // inverted: -125
    SDL_JoystickSetVirtualAxis(pad, 3, 0);        // 0
    ser->ChkBoxUseExtCmdInsteadOfRC->setChecked(true);
    // The capabilities are read when the rows turn to the joystick.
    ASSERT_TRUE(waitUntil([&] { return ser->windowTitle() == "joystick active"; }, 5000));
    const std::size_t since = sim->Received.size();
    ASSERT_TRUE(waitUntil([&] {
        const sim::SimFrame *b = sim->LastOf('b');
        return countSince('b', since) > 0 && b && std::uint8_t(b->payload[3]) == 125;
    }, 10000));
    const sim::SimFrame *b = sim->LastOf('b');
    EXPECT_EQ(b->address, 1);
    const QByteArray want("\x83\x00\x83\x7D\x00\xC3\x00\x00\x00", 9);
    EXPECT_EQ(b->payload.toHex(), want.toHex());
    EXPECT_GT(countSince('y', since) + sim->CountOf('y'), 0);
}

// One key press moves its channel one step, whichever control holds the
// focus: a key the control leaves unused passes up through every parent.
// The capitals the labels show act as well (Caps Lock, or Shift held).
TEST_F(SerialChannelsPty, OneKeyPressIsOneStepWhateverHasTheFocus)
{
    startHub();
    ser->show();
    ser->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return ser->isActiveWindow(); }));
    ser->ChkSerChannelActive->setChecked(true);
    // Ch5 (index 4) and Ch6 (index 5) as the HelmBoard last received them.
    auto received = [&](int channel) {
        const sim::SimFrame *y = sim->LastOf('y');
        return y && y->payload.size() == 12 ? int(std::int8_t(y->payload[channel])) : 999;
    };
    ASSERT_TRUE(waitUntil([&] { return received(4) == 0 && received(5) == 0; }, 10000));

    struct Case {
        const char *holder;
        QWidget *widget;
        char key;
        int channel, step;
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    };
    const Case cases[] = {
        {"check box", ser->ChkSerChannelActive, 'u', 4, +1},
        {"slider", ser->An[0], 'u', 4, +1},
        {"value field", ser->ECh[7], 'm', 4, -1},
        {"tab bar", ser->PageControl->tabBar(), 'i', 5, +1},
        {"slider of its own row", ser->An[5], 'k', 5, -1},
        {"value field, Caps Lock", ser->ECh[7], 'U', 4, +1},
        {"tab bar, Shift", ser->PageControl->tabBar(), 'K', 5, -1, Qt::ShiftModifier},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.holder);
        c.widget->setFocus();
        ASSERT_TRUE(c.widget->hasFocus());
        for (int press = 0; press < 2; ++press) {
            const int before = received(c.channel);
            QTest::keyClick(c.widget, c.key, c.modifiers);
            // The next 'y' that differs carries the press.
            ASSERT_TRUE(waitUntil([&] { return received(c.channel) != before; }, 10000));
            EXPECT_EQ(received(c.channel), before + c.step) << c.key;
        }
    }
}

} // namespace
