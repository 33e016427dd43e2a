// Axis scaling, sources, keys, the 'y' and 'b' payloads and the stick cells.
#include "hub/model/PollScheduler.h"
#include "hub/model/SerialChannels.h"

#include <gtest/gtest.h>

#include <vector>

using namespace hub;

// Each case is a raw position p, the axis maximum m and the expected value a; together they pin a
// map of 0..m onto -125..125 in which 32767 of 65535 still gives -1 and 32768 gives 0, and a full
// 32-bit position over a full 32-bit maximum still gives 125.
TEST(AxisScaling, ValueAndInverse)
{
    struct Case { std::uint32_t p, m; int a; };
    const std::vector<Case> cases = {
        {1000, 1000, 125}, {0, 1000, -125}, {65535, 65535, 125}, {0, 65535, -125},
        {32767, 65535, -1}, {32768, 65535, 0}, {4294967295u, 4294967295u, 125},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.p << "/" << c.m);
        ASSERT_EQ(AxisValue(c.p, c.m), c.a);
        JoyInfo info;
        info.dwXpos = c.p;
        JoyCaps caps;
        caps.wXmax = c.m;
        // Serial codes 1 and 3 read X plain and inverted, as do external codes 1 and 2; the last
        // argument, the row's current value, leaves these absolute sources unchanged.
        EXPECT_EQ(SerialSourceValue(1, info, caps, 7), c.a);    // X
        EXPECT_EQ(SerialSourceValue(3, info, caps, 7), -c.a);   // X-inv
        EXPECT_EQ(ExternalSourceValue(1, info, caps), c.a);
        EXPECT_EQ(ExternalSourceValue(2, info, caps), -c.a);
    }
    // Maximum 0: cannot be scaled, the row is left alone.
    EXPECT_EQ(AxisValue(100, 0), std::nullopt);
    JoyInfo info;
    JoyCaps caps;
    caps.wXmax = 65535;   // only X known
    // With only wXmax set, each of these codes reads an axis whose maximum is unknown, so none
    // yields a value.
    for (int code : {5, 6, 9, 12, 24})
        EXPECT_EQ(SerialSourceValue(code, info, caps, 3), std::nullopt) << code;
    EXPECT_EQ(ExternalSourceValue(3, info, caps), std::nullopt);
}

TEST(AxisScaling, RelativeStep)
{
    struct Case { int a, current, plain, inverted; };
    // The cases show no step for |a| up to 5, one unit at 6, eight at 50 and a jump to twelve at
    // 51; the result is not clamped, so 120 + 31 gives 151 and 10 - 12 gives -2, and the inverted
    // form moves the same distance the other way.
    const std::vector<Case> cases = {
        {5, 10, 10, 10}, {-5, 10, 10, 10}, {6, 10, 11, 9}, {50, 10, 18, 2}, {51, 10, 22, -2},
        {-51, 10, -2, 22}, {-6, 0, -1, 1}, {125, 120, 151, 89},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.a);
        EXPECT_EQ(RelativeAxisStep(c.a, c.current, false), c.plain);
        EXPECT_EQ(RelativeAxisStep(c.a, c.current, true), c.inverted);
    }
    // Relative sources through the source table: Y-rel (6) and Y-rel-inv (8).
    JoyInfo info;
    info.dwYpos = 65535;
    JoyCaps caps;
    caps.wYmax = 65535;
    EXPECT_EQ(SerialSourceValue(6, info, caps, 100), 131);   // the field clamps to 125
    // Y-rel-inv takes the same step of 31 downwards, so 100 - 31 = 69.
    EXPECT_EQ(SerialSourceValue(8, info, caps, 100), 69);
}

TEST(Sources, ButtonsAndHat)
{
    JoyInfo info;
    JoyCaps caps;
    // dwButtons is a bit mask: code 25 follows button 1 (bit 0) and code 36 follows button 12 (bit
    // 11), pressed giving 125 and released -125.
    info.dwButtons = 1u;   // button 1
    EXPECT_EQ(SerialSourceValue(25, info, caps, 0), 125);
    EXPECT_EQ(SerialSourceValue(36, info, caps, 0), -125);
    info.dwButtons = 1u << 11;   // button 12
    EXPECT_EQ(SerialSourceValue(25, info, caps, 0), -125);
    EXPECT_EQ(SerialSourceValue(36, info, caps, 0), 125);

    // Codes 37 to 44 are the POV directions 0° to 315° in 45° steps; 18000 hundredths of a degree
    // is 180°, which only code 41 (37 + 4) matches.
    info.dwPOV = 18000;
    for (int code = 37; code <= 44; ++code)
        EXPECT_EQ(SerialSourceValue(code, info, caps, 0), code == 41 ? 125 : -125) << code;
    info.dwPOV = kPovCentered;
    for (int code = 37; code <= 44; ++code)
        EXPECT_EQ(SerialSourceValue(code, info, caps, 0), -125) << code;
    // Code 0, "no joystick", gives no value even with a current value of 5.
    EXPECT_EQ(SerialSourceValue(0, info, caps, 5), std::nullopt);
}

TEST(Sources, ListsAndTheirTexts)
{
    const QStringList serial = SerialSourceItems();
    ASSERT_EQ(serial.size(), kSerialSourceCount);
    EXPECT_EQ(serial[0], "no joystick");
    EXPECT_EQ(serial[17], "U (5th axis) ");
    EXPECT_EQ(serial[21], "V (6th axis) ");
    EXPECT_EQ(serial[4], "X-rel-inv");
    EXPECT_EQ(serial[14], "R-rel");
    EXPECT_EQ(serial[36], "Button 12");
    EXPECT_EQ(serial[37], QString("POV 0") + QChar(0xB0));
    EXPECT_EQ(serial[44], QString("POV 315") + QChar(0xB0));
    const QStringList ext = ExternalSourceItems();
    ASSERT_EQ(ext.size(), kExternalSourceCount);
    EXPECT_EQ(ext[1], "0: X (1st axis)");
    EXPECT_EQ(ext[8], "0: R-inv");
    EXPECT_EQ(ext[11], "1: Y (2nd axis)");
    // External codes 1 to 8 belong to joystick 0 and 9 onward to joystick 1, as the item prefixes
    // show; code 0 names no joystick and gives -1.
    EXPECT_EQ(ExternalSourceJoystick(8), 0);
    EXPECT_EQ(ExternalSourceJoystick(9), 1);
    EXPECT_EQ(ExternalSourceJoystick(0), -1);
}

TEST(Sources, AssignmentsValid)
{
    // In these cases only two matching lists with some entry set are valid; lists with nothing
    // set, or set in different places, are not.
    EXPECT_FALSE(AssignmentsValid({false, false}, {false, false}));
    EXPECT_TRUE(AssignmentsValid({true, false}, {true, false}));
    EXPECT_FALSE(AssignmentsValid({true, false}, {false, true}));
    EXPECT_TRUE(AssignmentsValid({false, true}, {false, true}));
    EXPECT_FALSE(AssignmentsValid({false, true}, {true, false}));
}

TEST(Keys, Table)
{
    struct Case { char key; KeyAction::Kind kind; int row, amount; };
    // Rows 0 to 3 are switches set to 1, 0 or -1 by three keys each; rows 4 and 5 step by one and
    // 'j' zeroes row 4; a capital acts as its small letter, and an unmapped key gives None with
    // row -1.
    const std::vector<Case> cases = {
        {'w', KeyAction::Switch, 0, 1}, {'s', KeyAction::Switch, 0, 0}, {'x', KeyAction::Switch, 0, -1},
        {'c', KeyAction::Switch, 1, -1}, {'f', KeyAction::Switch, 2, 0}, {'t', KeyAction::Switch, 3, 1},
        {'u', KeyAction::Add, 4, 1}, {'j', KeyAction::Zero, 4, 0}, {'m', KeyAction::Add, 4, -1},
        {'i', KeyAction::Add, 5, 1}, {'k', KeyAction::Add, 5, -1}, {'W', KeyAction::Switch, 0, 1},
        {'X', KeyAction::Switch, 0, -1}, {'U', KeyAction::Add, 4, 1}, {'J', KeyAction::Zero, 4, 0},
        {'K', KeyAction::Add, 5, -1}, {'a', KeyAction::None, -1, 0}, {'A', KeyAction::None, -1, 0},
        {'[', KeyAction::None, -1, 0},
    };
    for (const Case &c : cases) {
        const KeyAction a = KeyActionFor(c.key);
        EXPECT_EQ(a.kind, c.kind) << c.key;
        EXPECT_EQ(a.row, c.row) << c.key;
        EXPECT_EQ(a.amount, c.amount) << c.key;
    }
}

TEST(Records, Payloads)
{
    std::array<int, 12> sliders{};
    sliders[0] = -125;
    sliders[1] = 125;
    sliders[2] = -1;
    sliders[3] = 300;   // a slider cannot go there; clamped, never wrapped
    const SerialChannelRecord y = MakeSerialChannelRecord(sliders);
    // Each slider becomes one two's-complement byte: -125 is 256 - 125 = 131 = 0x83, 125 is 0x7D
    // and -1 is 0xFF.
    EXPECT_EQ(y[0], 0x83);
    EXPECT_EQ(y[1], 0x7D);
    EXPECT_EQ(y[2], 0xFF);
    // 300 is clamped to 125 and gives 0x7D, not 300 - 256 = 0x2C.
    EXPECT_EQ(y[3], 0x7D);
    for (bool instead : {false, true}) {
        // GAS, YAW, NICK, ROLL in; NICK, ROLL, YAW, GAS out.
        const ExternControlRecord b = MakeExternControlRecord({10, -20, 30, -40}, instead);
        // The reordered sliders fill bytes 0 to 3 as two's complement and byte 4 stays 0; byte 5
        // is 0x03, with 0xC0 added when the extern commands replace the RC; the last three bytes
        // are 0.
        const ExternControlRecord want = {30, std::uint8_t(-40), std::uint8_t(-20), 10, 0,
                                          std::uint8_t(instead ? 0xC3 : 0x03), 0, 0, 0};
        EXPECT_EQ(b, want);
    }
}

namespace {
// Every condition this environment reports is true except UseExtCmdInsteadOfRC, which the test
// varies; the 12 serial channels stay zero, so 'y' only goes out when forced, and the extern
// sliders come in GAS, YAW, NICK, ROLL order.
struct ChannelEnv : PollEnvironment {
    bool insteadOfRC = false;
    bool PortChosen() const override { return true; }
    bool SerChannelActive() const override { return true; }
    bool ExtCmdActive() const override { return true; }
    bool JoystickAssignmentsValid() const override { return true; }
    bool UseExtCmdInsteadOfRC() const override { return insteadOfRC; }
    std::array<std::uint8_t, 12> SerialChannels() const override { return {}; }
    std::array<std::uint8_t, 4> ExternSliders() const override { return {10, std::uint8_t(-20), 30, std::uint8_t(-40)}; }
};
} // namespace

// The scheduler's side: an unchanged 'y' is forced on every 20th evaluation of
// the 8-bit counter, so after 240 the next comes 16 later; 'b' carries the
// external sliders and the configuration byte.
TEST(Records, SchedulerSendsYAndB)
{
    for (bool instead : {false, true}) {
        HubLinkState state;
        state.VersionKnown = true;
        state.LabelFetchPending = false;
        ChannelEnv env;
        env.insteadOfRC = instead;
        std::vector<int> forcedAt;   // evaluation numbers of the 'y' frames
        std::vector<std::vector<std::uint8_t>> b;
        int evaluations = 0;
        PollScheduler sched(state, env, [&](char l, std::uint8_t a, const std::uint8_t *p, unsigned n) {
            if (l == 'y') {
                EXPECT_EQ(a, 1);
                forcedAt.push_back(evaluations + 1);   // counted after the tick
            }
            if (l == 'b') {
                EXPECT_EQ(a, 1);
                b.emplace_back(p, p + n);
            }
            state.NoDataTicks = 0;
        });
        sched.MotorStopPending = false;
        // An evaluation is counted each time the 8-bit SerialChannelSendCount moves, so forcedAt
        // holds evaluation numbers rather than tick numbers; 2000 ticks bound the loop should the
        // counter stop.
        std::uint8_t last = sched.SerialChannelSendCount;
        for (int t = 0; t < 2000 && evaluations < 300; ++t) {
            state.NoDataTicks = 0;
            sched.Tick();
            if (sched.SerialChannelSendCount != last) {
                last = sched.SerialChannelSendCount;
                ++evaluations;
                if (!forcedAt.empty() && forcedAt.back() == evaluations) {
                    EXPECT_EQ(sched.SerialChannelSendCount % 20, 0);
                }
            }
        }
        ASSERT_GE(forcedAt.size(), 14u);
        // Evaluations 20 to 240 in steps of 20 fill forcedAt[0] to forcedAt[11]; the counter then
        // wraps from 255 to 0 at evaluation 256, and 0 is a multiple of 20, so that gap is 16
        // before steps of 20 resume at 276.
        EXPECT_EQ(forcedAt[0], 20);
        EXPECT_EQ(forcedAt[11], 240);
        EXPECT_EQ(forcedAt[12], 256);   // counter 0, 16 after 240
        EXPECT_EQ(forcedAt[13], 276);
        ASSERT_FALSE(b.empty());
        const std::vector<std::uint8_t> want = {30, std::uint8_t(-40), std::uint8_t(-20), 10, 0,
                                                std::uint8_t(instead ? 0xC3 : 0x03), 0, 0, 0};
        EXPECT_EQ(b.back(), want);
    }
}

TEST(Sticks, CellsByMode)
{
    // StickCoordinate maps -128..127 onto cells 24..0, so 0 lands on the middle cell 12 and -5 one
    // cell past it at 13.
    EXPECT_EQ(StickCoordinate(127), 0);
    EXPECT_EQ(StickCoordinate(0), 12);
    EXPECT_EQ(StickCoordinate(-128), 24);
    EXPECT_EQ(StickCoordinate(-5), 13);
    // Mode 2: left gas/yaw, right nick/roll.
    EXPECT_EQ(StickCellsFor(1, 0, 0, 0, 0)->left, 312);
    EXPECT_EQ(StickCellsFor(1, 0, 0, 0, 0)->right, 312);
    // In this mode gas sets the left row (127 gives 0) and yaw sets the left column (-128 gives
    // 24), so the cell is 0 * 25 + 24.
    EXPECT_EQ(StickCellsFor(1, 127, -128, 0, 0)->left, 24);
    struct Case { int mode; int left, right; };
    // gas 127 (0), yaw -128 (24), roll 0 (12), nick -5 (13)
    const std::vector<Case> cases = {
        {0, 13 * 25 + 24, 0 * 25 + 12}, {1, 0 * 25 + 24, 13 * 25 + 12},
        {2, 13 * 25 + 12, 0 * 25 + 24}, {3, 0 * 25 + 12, 13 * 25 + 24},
    };
    // The left stick's row is nick in modes 0 and 2 and gas in modes 1 and 3; its column is yaw in
    // modes 0 and 1 and roll in modes 2 and 3; the right stick takes the other two inputs in the
    // same places.
    for (const Case &c : cases) {
        const auto cells = StickCellsFor(c.mode, 127, -128, 0, -5);
        ASSERT_TRUE(cells);
        EXPECT_EQ(cells->left, c.left) << c.mode;
        EXPECT_EQ(cells->right, c.right) << c.mode;
    }
    // A mode outside 0 to 3 gives no cells.
    EXPECT_FALSE(StickCellsFor(-1, 0, 0, 0, 0));
}
