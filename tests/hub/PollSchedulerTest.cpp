// The poll scheduler driven tick by tick with a recording sender.
#include "hub/model/PollScheduler.h"
#include "link/protocol/FrameCodec.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

using namespace hub;

namespace {

// One frame handed to the sender, stamped with the scheduler's PollTick at the moment it was sent.
struct Sent {
    std::uint32_t tick;
    char letter;
    std::uint8_t address;
    std::vector<std::uint8_t> payload;
};

// The environment's answers are plain fields that each test sets. By default a port is chosen at
// 57600, with no GSM, no map and no motor test.
struct Env : PollEnvironment {
    bool gsm = false, limited = false, map = false, at57600 = true, motor = false, portChosen = true;
    int debugMs = 100, displayMs = 250, motorIndex = 0, slider = 0, versionAddress = 0;
    bool serActive = false;
    std::array<std::uint8_t, 12> channels{};
    QStringList display;
    bool PortChosen() const override { return portChosen; }
    bool GsmOn() const override { return gsm; }
    bool GsmLinkMode() const override { return limited; }
    bool MapVisible() const override { return map; }
    bool PortAt57600() const override { return at57600; }
    int DebugIntervalMs() const override { return debugMs; }
    int RemoteDisplayIntervalMs() const override { return displayMs; }
    int VersionAddress() const override { return versionAddress; }
    bool MotorTestOn() const override { return motor; }
    int MotorIndex() const override { return motorIndex; }
    int MotorSlider() const override { return slider; }
    bool SerChannelActive() const override { return serActive; }
    std::array<std::uint8_t, 12> SerialChannels() const override { return channels; }
    void SetDisplayLines(const QString &a, const QString &b, const QString &c, const QString &d) override { display = {a, b, c, d}; }
};

class Scheduler : public ::testing::Test {
protected:
    HubLinkState state;
    Env env;
    std::vector<Sent> sent;
    bool boardsAnswer = true;   // every frame sent is answered: the no-data count restarts
    bool boardsStream = true;   // debug data arrive between the ticks
    // The sender records the frame. When the boards answer, it also clears NoDataTicks, as a reply
    // from the boards would.
    PollScheduler sched{state, env, [this](char l, std::uint8_t a, const std::uint8_t *p, unsigned n) {
        sent.push_back({sched.PollTick, l, a, std::vector<std::uint8_t>(p, p + n)});
        if (boardsAnswer)
            state.NoDataTicks = 0;
    }};

    // Version known and names fetched: the scheduler leaves the link start for its idle rhythm.
    void linkUp()
    {
        state.VersionKnown = true;
        state.LabelFetchPending = false;
    }
    void run(int ticks)
    {
        for (int i = 0; i < ticks; ++i) {
            if (boardsStream)
                state.NoDataTicks = 0;
            sched.Tick();
        }
    }
    // "34h 41o ..." of everything but 't'
    std::string schedule(char skip = 't') const
    {
        std::string s;
        for (const Sent &x : sent)
            if (x.letter != skip)
                s += std::to_string(x.tick) + x.letter + ' ';
        return s;
    }
    std::vector<Sent> of(char letter) const
    {
        std::vector<Sent> out;
        for (const Sent &x : sent)
            if (x.letter == letter)
                out.push_back(x);
        return out;
    }
};

// Each request has its own period: 'h' every 34 ticks, 'o' 41, 'd' 48, 'c' 52, 'k' 54. So within
// 110 ticks 'h' falls on 34, 68 and 102, and none of them share a tick.
TEST_F(Scheduler, IdleRhythmSendsOneRequestPerTickInItsOrder)
{
    linkUp();
    run(110);
    EXPECT_EQ(schedule(), "34h 41o 48d 52c 54k 68h 82o 96d 102h 104c 108k ");
    // The first even tick after start sends one all-zero motor frame, then none.
    const auto t = of('t');
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].tick, 2u);
    EXPECT_EQ(t[0].address, 1);
    EXPECT_EQ(t[0].payload, std::vector<std::uint8_t>(16, 0));
}

TEST_F(Scheduler, Tick624SendsOnlyTheDebugRequest)
{
    linkUp();
    // This keeps the start's stop frame out of the check.
    sched.MotorStopPending = false;
    // Tick 624 is both 13 x 48 ('d') and 12 x 52 ('c'), yet only 'd' goes out. Tick 676, which is
    // 13 x 52, then sends 'c'.
    sched.PollTick = 623;
    run(1);
    EXPECT_EQ(schedule(), "624d ");
    sched.PollTick = 675;
    run(1);
    EXPECT_EQ(schedule(), "624d 676c ");
}

TEST_F(Scheduler, LinkStartAsksVersionThenEveryName)
{
    // Before the version is known, 'v' goes to VersionAddress every 10 ticks, and no name request
    // is sent.
    env.versionAddress = 2;
    run(25);
    const auto v = of('v');
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].tick, 10u);
    EXPECT_EQ(v[1].tick, 20u);
    EXPECT_EQ(v[0].address, 2);
    EXPECT_TRUE(v[0].payload.empty());
    EXPECT_TRUE(of('a').empty());

    state.VersionKnown = true;
    sent.clear();
    run(3);
    // Once the version is known, 'a' goes out on every tick, carrying NextLabelIndex as its only
    // byte.
    EXPECT_EQ(schedule(), "26a 27a 28a ");
    EXPECT_EQ(of('a')[0].payload, std::vector<std::uint8_t>{0});
    state.NextLabelIndex = 31;
    run(1);
    EXPECT_EQ(of('a').back().payload, std::vector<std::uint8_t>{31});
    state.LabelFetchPending = false;
    sent.clear();
    run(6);
    // After the fetch, six ticks (29 to 34) bring only the idle 'h' at 34.
    EXPECT_EQ(schedule(), "34h ");
}

TEST_F(Scheduler, CacheHitEndsTheNameFetchWithoutRequests)
{
    struct CacheEnv : Env {
        // A cache hit ends the name fetch within the first tick, so not a single 'a' goes out.
        bool LoadLabelCache() override { return true; }
    } cacheEnv;
    HubLinkState st;
    st.VersionKnown = true;
    std::vector<char> letters;
    PollScheduler s(st, cacheEnv, [&](char l, std::uint8_t, const std::uint8_t *, unsigned) { letters.push_back(l); });
    s.Tick();
    EXPECT_FALSE(st.LabelFetchPending);
    EXPECT_EQ(std::count(letters.begin(), letters.end(), 'a'), 0);
}

TEST_F(Scheduler, MotorTestFramesAndTheOneStopFrameAfter)
{
    struct Case { int index; int slider; std::vector<std::uint8_t> bytes; };
    std::vector<std::uint8_t> third(16, 0);
    third[2] = 200;
    // Index 17 puts the slider into all 16 motors, index 3 only into byte 2, and index 0 sends all
    // zeros.
    const std::vector<Case> cases = {
        {17, 200, std::vector<std::uint8_t>(16, 200)},
        {3, 200, third},
        {0, 200, std::vector<std::uint8_t>(16, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        sent.clear();
        linkUp();
        env.motor = true;
        env.motorIndex = c.index;
        env.slider = c.slider;
        run(10);
        const auto t = of('t');
        // In 10 ticks the test frame goes out on each of the 5 even ticks.
        ASSERT_EQ(t.size(), 5u);
        for (const Sent &x : t) {
            EXPECT_EQ(x.tick % 2, 0u);
            EXPECT_EQ(x.payload, c.bytes);
        }
        // Nothing else goes out during the test (no 'd' fell on a tick of 52).
        EXPECT_EQ(schedule(), "");
        env.motor = false;
        sent.clear();
        run(20);
        // After the test is switched off, exactly one all-zero stop frame follows within 20 ticks.
        ASSERT_EQ(of('t').size(), 1u);
        EXPECT_EQ(of('t')[0].payload, std::vector<std::uint8_t>(16, 0));
    }
}

TEST_F(Scheduler, MotorTestSendsTheDebugRequestToAddress12)
{
    linkUp();
    env.motor = true;
    env.motorIndex = 17;
    // In a motor test, the debug request on tick 52 goes to address 12. Its byte is 10, from the
    // 100 ms interval.
    sched.PollTick = 51;
    run(1);
    const auto d = of('d');
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].address, 12);
    EXPECT_EQ(d[0].payload, std::vector<std::uint8_t>{10});
}

TEST_F(Scheduler, IntervalBytes)
{
    struct Case { int ms; bool gsm; bool map; bool at57600; std::uint8_t debug; std::uint8_t display; std::uint8_t osd0; };
    // The interval bytes are the milliseconds divided by 10, held at 255. With GSM, 100 ms gives
    // 50. With the map shown at 115200, debug and display drop to 0 and the first 'o' byte becomes
    // 20.
    const std::vector<Case> cases = {
        {50, false, false, true, 5, 5, 0},
        {100, false, false, true, 10, 10, 0},
        {2500, false, false, true, 250, 250, 0},
        {3000, false, false, true, 255, 255, 0},     // held at 255, no wrap to 44
        {10000, false, false, true, 255, 255, 0},
        {100, true, false, true, 50, 50, 0},
        {100, false, true, false, 0, 0, 20},         // map shown at 115200
        {100, false, true, true, 10, 10, 10},        // map shown at 57600
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ms);
        sent.clear();
        linkUp();
        env.debugMs = env.displayMs = c.ms;
        env.gsm = c.gsm;
        env.map = c.map;
        env.at57600 = c.at57600;
        // Starting at 33, the 15 ticks cover 34 ('h'), 41 ('o') and 48 ('d').
        sched.PollTick = 33;
        run(15);   // 34 'h', 41 'o', 48 'd'
        ASSERT_EQ(of('d').size(), 1u);
        EXPECT_EQ(of('d')[0].payload[0], c.debug);
        ASSERT_EQ(of('h').size(), 1u);
        EXPECT_EQ(of('h')[0].payload[1], c.display);
        EXPECT_EQ(of('o')[0].payload[0], c.osd0);
        EXPECT_EQ(of('o')[0].payload[1], c.gsm ? 0 : 4);
        EXPECT_EQ(of('o')[0].payload[2], c.gsm ? 150 : 0);
    }
}

TEST_F(Scheduler, DisplayKeyGoesOutOnTheNextFreeTick)
{
    linkUp();
    sched.PollTick = 47;
    state.DisplayKeyDown[1] = true;
    sched.DisplayKeyPending = true;
    // A pending key waits for the first tick nothing else claims. It then goes out as 'h' with
    // first byte 0xFD, and DisplayKeyDown[1] is cleared.
    run(2);   // 48 claims 'd', 49 is free
    EXPECT_EQ(schedule(), "48d 49h ");
    EXPECT_EQ(of('h')[0].payload[0], 0xFD);
    EXPECT_FALSE(state.DisplayKeyDown[1]);
}

TEST_F(Scheduler, LimitedDatalinkSendsOnlyVersionNamesOsdAndMotors)
{
    env.limited = true;
    run(60);
    // On the limited datalink only 'v' every 10 ticks, the 'o' at 41 and the single stop 't' are
    // sent. 'a' follows once the version is known.
    EXPECT_EQ(schedule(), "10v 20v 30v 40v 41o 50v 60v ");
    EXPECT_EQ(of('t').size(), 1u);
    state.VersionKnown = true;
    sent.clear();
    run(1);
    EXPECT_EQ(schedule(), "61a ");
}

TEST_F(Scheduler, SilentBoardsShowNoConnectionAndRestartTheLink)
{
    struct Case { bool gsm; int ticks; };
    for (const Case c : {Case{false, 31}, Case{true, 121}}) {
        SCOPED_TRACE(c.gsm);
        linkUp();
        boardsAnswer = boardsStream = false;
        state.NoDataTicks = 0;
        env.display.clear();
        env.gsm = c.gsm;
        // Silent boards leave the display alone for 30 ticks (120 with GSM). The next tick shows
        // "no connection" and restarts the count at 0.
        for (int i = 1; i < c.ticks; ++i)
            sched.Tick();
        EXPECT_TRUE(env.display.isEmpty());
        EXPECT_EQ(state.NoDataTicks, c.ticks - 1);
        sched.Tick();
        EXPECT_EQ(env.display, QStringList({"--= Hovra-Tool   =--", "", "no connection", ""}));
        EXPECT_EQ(state.NoDataTicks, 0);
        // Without GSM the link start begins again; with GSM only the display changes.
        EXPECT_EQ(state.VersionKnown, c.gsm);
        EXPECT_EQ(state.LabelFetchPending, !c.gsm);
    }
}

TEST_F(Scheduler, ABoardThatNeverAnswersNamesEndsInNoConnection)
{
    state.VersionKnown = true;   // names pending
    boardsAnswer = boardsStream = false;
    run(30);
    // The unanswered name requests go out on each of the 30 ticks. The 31st tick gives up and
    // clears VersionKnown.
    EXPECT_EQ(of('a').size(), 30u);
    EXPECT_TRUE(env.display.isEmpty());
    run(1);
    EXPECT_EQ(env.display.value(2), "no connection");
    EXPECT_FALSE(state.VersionKnown);
    sent.clear();
    run(10);
    // The restarted link start sends its first 'v' on the tenth tick.
    EXPECT_EQ(of('v').size(), 1u);   // the link start runs again
}

TEST_F(Scheduler, NoPortOrFlashSendsNothing)
{
    env.portChosen = false;
    // Without a port, and during a flash, nothing is sent and PollTick stays where it was: 100
    // after 200 calls.
    run(100);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(sched.PollTick, 100u);
    env.portChosen = true;
    state.FlashInProgress = 1;
    run(100);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(sched.PollTick, 100u);
}

TEST_F(Scheduler, SerialChannelsOnChangeAndEveryTwentiethChance)
{
    linkUp();
    sched.MotorStopPending = false;
    env.serActive = true;
    // 'y' goes out when a channel changes (here on tick 6) and again on tick 20, even without a
    // change.
    run(5);   // ticks 1..5: nothing changed yet
    EXPECT_TRUE(of('y').empty());
    env.channels[3] = 0x7D;
    run(1);
    ASSERT_EQ(of('y').size(), 1u);
    EXPECT_EQ(of('y')[0].address, 1);
    EXPECT_EQ(of('y')[0].payload[3], 0x7D);
    run(14);   // the 20th chance sends all again
    EXPECT_EQ(of('y').size(), 2u);
}

TEST(SchedulerFrames, DefaultRequestsOnTheWire)
{
    HubLinkState st;
    Env env;
    // The sender is never called here. Only the byte builders are used to check the encoded
    // frames.
    PollScheduler s(st, env, nullptr);
    const std::uint8_t debug = s.DebugIntervalByte();
    EXPECT_EQ(boardlink::BuildFrame('d', 0, QByteArray(1, char(debug))), QByteArray("#ad?]==D{\r\r\r"));
    const auto keys = s.DisplayKeys();
    EXPECT_EQ(boardlink::BuildFrame('h', 0, QByteArray(reinterpret_cast<const char *>(keys.data()), 2)),
              QByteArray("#ah|na=Fq\r\r\r"));
}

TEST_F(Scheduler, View3DIsDrawnOnEveryTickAndAsksForAttitude)
{
    struct Fake : View3D {
        bool exists = true, visible = true;
        int draws = 0;
        bool FormExists() const override { return exists; }
        bool FormVisible() const override { return visible; }
        void FormBringToFront() override {}
        void FormClose() override {}
        bool LibraryLoaded() const override { return true; }
        void Draw() override { ++draws; }
        int InterfaceVersion() const override { return 1; }
        bool HasVisibleEntry() const override { return false; }
        bool DllVisible() override { return false; }
        void DllBringToFront() override {}
        void SetAttitude(int, int, int) override {}
    } view;
    struct ViewEnv : Env {
        View3D *v = nullptr;
        View3D *View() const override { return v; }
    } viewEnv;
    viewEnv.v = &view;
    HubLinkState st;
    st.VersionKnown = true;
    st.LabelFetchPending = false;
    std::vector<Sent> out;
    PollScheduler s(st, viewEnv, [&](char l, std::uint8_t a, const std::uint8_t *p, unsigned n) {
        out.push_back({0, l, a, std::vector<std::uint8_t>(p, p + n)});
        st.NoDataTicks = 0;
    });
    // Draw runs on every tick, whether or not a frame goes out. Tick 52 then sends 'c' with byte
    // 5.
    for (int i = 0; i < 52; ++i)
        s.Tick();
    EXPECT_EQ(view.draws, 52);
    ASSERT_EQ(out.back().letter, 'c');
    EXPECT_EQ(out.back().payload, std::vector<std::uint8_t>{5});
    // Without a binding the 3D view is absent: the request asks for nothing.
    viewEnv.v = nullptr;
    // Ticks 53 to 104 end on 'c' again at 104, now with byte 0 and no further draws.
    for (int i = 0; i < 52; ++i)
        s.Tick();
    EXPECT_EQ(view.draws, 52);
    EXPECT_EQ(out.back().letter, 'c');
    EXPECT_EQ(out.back().payload, std::vector<std::uint8_t>{0});
}

TEST_F(Scheduler, EditorChannelsMotorStatusAndExternalControl)
{
    struct EditorEnv : Env {
        bool editor = true, valid = true, ext = true, joy = true, insteadOfRC = false, sbInfo = true;
        bool EditorVisible() const override { return editor; }
        bool ParamSetValid() const override { return valid; }
        bool ExtCmdActive() const override { return ext; }
        bool JoystickAssignmentsValid() const override { return joy; }
        bool UseExtCmdInsteadOfRC() const override { return insteadOfRC; }
        bool ShowSBInfo() const override { return sbInfo; }
        std::array<std::uint8_t, 4> ExternSliders() const override { return {1, 2, 3, 4}; }
    };
    struct Case {
        const char *what;
        bool gsm, valid, editor, insteadOfRC, map;
        int p, b;             // frames 'p' and 'b' in ticks 1..60
        std::uint8_t k;       // the motor-status byte on tick 54
    };
    // With the editor shown, every third tick sends 'p'. Over GSM one in ten of those is dropped,
    // 18 becoming 17. Without a valid set those ticks send nothing, and without the editor all 55
    // free ticks go to 'b'.
    const std::vector<Case> cases = {
        // Ticks 1..60: 34 'h', 41 'o', 48 'd', 52 'c', 54 'k'; of the other 55, the 18 multiples
        // of 3 are the editor's ('p', or nothing), the remaining 37 serial channels and 'b'.
        {"editor", false, true, true, false, true, 18, 37, 27},
        {"editor over GSM drops every tenth", true, true, true, false, true, 17, 37, 90},
        {"editor without a set sends nothing there", false, false, true, false, false, 0, 37, 0},
        {"no editor: external control on every free tick", false, true, false, true, false, 0, 55, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EditorEnv e;
        e.gsm = c.gsm;
        e.valid = c.valid;
        e.editor = c.editor;
        e.insteadOfRC = c.insteadOfRC;
        e.map = c.map;
        HubLinkState st;
        st.VersionKnown = true;
        st.LabelFetchPending = false;
        std::vector<Sent> out;
        PollScheduler s(st, e, [&](char l, std::uint8_t a, const std::uint8_t *p, unsigned n) {
            out.push_back({0, l, a, std::vector<std::uint8_t>(p, p + n)});
            st.NoDataTicks = 0;
        });
        for (int i = 0; i < 60; ++i)
            s.Tick();
        int p = 0, b = 0;
        for (const Sent &x : out) {
            if (x.letter == 'p') {
                ++p;
                EXPECT_EQ(x.address, 1);
                EXPECT_TRUE(x.payload.empty());
            } else if (x.letter == 'b') {
                ++b;
                EXPECT_EQ(x.address, 1);
                // The four slider values 1 to 4 go out as 3, 4, 2, 1. The flag byte becomes 0xC3
                // instead of 0x03 when external commands replace RC.
                EXPECT_EQ(x.payload, (std::vector<std::uint8_t>{3, 4, 2, 1, 0, std::uint8_t(c.insteadOfRC ? 0xC3 : 0x03), 0, 0, 0}));
            } else if (x.letter == 'k') {
                EXPECT_EQ(x.payload, std::vector<std::uint8_t>{c.k});
            }
        }
        EXPECT_EQ(p, c.p);
        EXPECT_EQ(b, c.b);
    }
}

} // namespace
