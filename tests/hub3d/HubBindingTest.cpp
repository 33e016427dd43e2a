// The hub with its 3D binding: bound when the hub is made, checked at its
// first paint, "3D", the angles of every attitude frame, the drawing on the
// hub's tick, the close for the terminal and the end of the program.
#include "Hub3dFixture.h"

#include <QPushButton>

using hub3d::DebugProbe;
using hub3d::HubWith3D;
using hub3d::MakeProgramFolder;
using hub3d::SkyvaneProbe;

TEST_F(HubWith3D, Version1FollowsTheAttitudeFramesAndDrawsWhileShown)
{
    const QString folder = MakeProgramFolder(FAKE_V1, FAKE_DEBUG);
    TFDebug &h = makeHub();
    EXPECT_EQ(view3DWarnings(), 0);
    SkyvaneProbe probe(folder);
    QWidget *window = probe.Window();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(h.Binding3D(), nullptr);
    EXPECT_EQ(h.Binding3D()->OpenGL_Form.data(), window);
    EXPECT_EQ(probe.Calls("_DLL_Init"), 1);

    // Nick and yaw are negated, tenths cut toward zero.
    const std::array<std::int16_t, 12> debug{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, -1, -32768};
    h.Show3DData(hub3d::Payload(hub3d::AttitudePayload(-905, 120, 1799, debug)));
    EXPECT_EQ(probe.LastValues(), (std::array<int, 3>{-179, 90, 12}));
    EXPECT_EQ(DebugProbe(folder).LastValues(), debug);

    // No drawing while the window is hidden.
    h.RxSwitch17Click();
    EXPECT_EQ(probe.Calls("_DLL_Draw"), 0);

    link->LastFrameAddress = 5;   // a motor controller: only the 3D window
    h.B_OpenGLClick();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(DebugProbe(folder).Calls("_DLL_Show"), 1);
    h.RxSwitch17Click();
    h.RxSwitch17Click();
    EXPECT_EQ(probe.Calls("_DLL_Draw"), 2);

    // "Firmware update && Terminal..." closes the 3D window with the hub.
    h.BitBtn4Click();
    EXPECT_FALSE(window->isVisible());

    hubWindow.reset();   // the end of the program
    EXPECT_EQ(DebugProbe(folder).Calls("_DLL_Destroy"), 1);
    EXPECT_EQ(probe.Window(), window);   // the library's window stays the library's
}

TEST_F(HubWith3D, Version2ThroughItsEntries)
{
    const QString folder = MakeProgramFolder(FAKE_V2);
    TFDebug &h = makeHub();
    EXPECT_EQ(view3DWarnings(), 0);
    SkyvaneProbe probe(folder);
    EXPECT_FALSE(h.Binding3D()->FormExists());

    h.Show3DData(hub3d::Payload(hub3d::AttitudePayload(-905, 120, 1799)));
    EXPECT_EQ(probe.LastValues(), (std::array<int, 3>{-179, 90, 12}));

    h.B_OpenGLClick();
    EXPECT_EQ(probe.Calls("_DLL_Show"), 1);
    h.RxSwitch17Click();
    EXPECT_EQ(probe.Calls("_DLL_Draw"), 0);   // a version-2 library draws itself

    h.BitBtn4Click();
    EXPECT_EQ(probe.Calls("_DLL_Close"), 1);
    hubWindow.reset();
    EXPECT_EQ(probe.Calls("_DLL_Destroy"), 1);
}

// Refused or missing: the one warning at the first paint, and "3D" shows no
// 3D window.
TEST_F(HubWith3D, NoUsableLibraryWarnsOnceAndShowsNothing)
{
    for (const char *library : {FAKE_V3, FAKE_MISSING, static_cast<const char *>(nullptr)}) {
        SCOPED_TRACE(library ? library : "no library");
        dialogs.messages.clear();
        const QString folder = MakeProgramFolder(library);
        TFDebug &h = makeHub();
        h.FormPaint();
        h.update();
        EXPECT_EQ(view3DWarnings(), 1);
        EXPECT_EQ(h.Binding3D()->View3DVersion, 0);
        h.Show3DData(hub3d::Payload(hub3d::AttitudePayload(-905, 120, 1799)));
        h.B_OpenGLClick();
        h.RxSwitch17Click();
        if (library) {
            SkyvaneProbe probe(folder);
            if (QWidget *window = probe.Window()) {
                EXPECT_FALSE(window->isVisible());
            }
            EXPECT_EQ(probe.Calls("_DLL_SetValues"), 0);
            EXPECT_EQ(probe.Calls("_DLL_Draw"), 0);
        }
        hubWindow.reset();
    }
}

// Without the switch (tests of the hub that are not about 3D) nothing is bound.
TEST_F(HubWith3D, NothingIsBoundUnlessTheProgramAsks)
{
    const QString folder = MakeProgramFolder(FAKE_V1);
    hub::SetBindView3DAtCreation(false);
    TFDebug &h = makeHub();
    EXPECT_EQ(view3DWarnings(), 0);
    EXPECT_EQ(h.Binding3D(), nullptr);
    EXPECT_EQ(SkyvaneProbe(folder).Calls("_DLL_Init"), 0);
}

// "3D" also brings up the stick and balance window with the page that fits
// the board on the link; a motor controller gets the 3D window only.
TEST_F(HubWith3D, ThreeDButtonPicksTheBalanceOrStickPage)
{
    MakeProgramFolder(FAKE_V1);
    TFDebug &h = makeHub();
    std::vector<bool> pages;
    hub::Needs().ShowNickRoll = [&pages](bool balance) { pages.push_back(balance); };
    for (std::uint8_t address : {1, 2, 5}) {
        link->LastFrameAddress = address;
        h.B_OpenGL->click();
    }
    EXPECT_EQ(pages, (std::vector<bool>{true, false}));
    EXPECT_TRUE(h.Binding3D()->FormVisible());
}
