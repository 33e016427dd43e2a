// Stored places under a real window manager (openbox on Xvfb, the xcb
// platform): wherever a window was left, on another screen or with another
// font, it opens with its whole frame within this screen; a tool window
// leaves half the screen free beside or below it, unless its contents alone
// take more.
#include "StartupFixture.h"

#include "../support/OpenboxSession.h"
#include "../support/WaitUntil.h"

#include "hub/windows/UDebug.h"
#include "hub/windows/UNickRoll.h"
#include "hub/windows/USerChannel.h"
#include "missions/windows/UCameraTool.h"
#include "missions/windows/UWPGenerator.h"
#include "missions/windows/UWaypointList.h"
#include "navigation/windows/UDevMap.h"
#include "navigation/windows/UNav.h"
#include "platform/widgets/WindowFrame.h"

#include <QMap>
#include <QScreen>
#include <QSettings>
#include <QWindow>

#include <functional>

namespace {

using StoredPlaces = StartupFixture;

TEST_F(StoredPlaces, AWindowLeftBeyondTheScreenOpensWithinIt)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server with a window manager";
    OpenboxSession wm;
    ASSERT_TRUE(wm.Start(QStringLiteral(OPENBOX_PROGRAM)));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char *place;
        QRect stored;   // the frame's corner, the client area's size; none stored where null
    } places[] = {
        {"never left: the size it takes for its contents", QRect()},
        {"beyond the right and lower edges", QRect(screen.right() + 200, screen.bottom() + 100, 400, 300)},
        {"beyond the left and upper edges", QRect(-900, -700, 400, 300)},
        {"larger than the screen", QRect(-300, -200, screen.width() + 400, screen.height() + 300)},
        {"as a large font left it: a client area as high as the screen",
         QRect(screen.left(), screen.top(), screen.width() - 40, screen.height())},
        {"its client area within the screen, its frame not", QRect(0, 20, 600, screen.height() - 20)},
    };
    enum Kind { Main, Tool };
    const struct {
        const char *window;
        const char *section;
        Kind kind;
        std::function<QWidget *()> open;
    } windows[] = {
        {"hub", "Debug", Main, [] { FDebug->show(); return FDebug; }},
        // The first show restores the stored place; the hub's turn that
        // follows is left out: answered at once here, it would hide the
        // window and map it again within a few milliseconds, before the
        // window manager has taken the withdrawal, and openbox then loses
        // the window (unmapped, while Qt holds it shown).
        {"main window", "Setup", Main,
         [] {
             FMain->show();
             FMain->TimerStartDebug->stop();
             return FMain;
         }},
        {"deviation map", "DevMap", Tool, [] { FDevMap->show(); return FDevMap; }},
        {"balance and sticks", "Control", Tool, [] { startup::Built(FNickRoll)->show(); return FNickRoll; }},
        {"serial channels", "SerialChannels", Tool, [] { startup::Built(FSerChannel)->show(); return FSerChannel; }},
        {"camera tool", "CameraTool", Tool, [] { startup::Built(FCameraTool)->show(); return FCameraTool; }},
        {"waypoint generator", "WPGenerator", Tool, [] { startup::Built(FWPGenerator)->show(); return FWPGenerator; }},
        {"mission list", "PointList", Tool,
         [] {
             FNav->show();
             startup::Built(FWaypointList)->show();
             return FWaypointList;
         }},
    };
    // The frame each window takes with no place stored.
    QMap<QString, QSize> own;
    for (const auto &p : places) {
        SCOPED_TRACE(p.place);
        for (const auto &w : windows) {
            const QString section = QString::fromLatin1(w.section);
            for (const char *key : {"Left", "Top", "Width", "Height"})
                platform::OpenSettingsStore()->remove(section + '/' + key);
            if (p.stored.isNull())
                continue;
            platform::OpenSettingsStore()->setValue(section + "/Left", p.stored.x());
            platform::OpenSettingsStore()->setValue(section + "/Top", p.stored.y());
            platform::OpenSettingsStore()->setValue(section + "/Width", p.stored.width());
            platform::OpenSettingsStore()->setValue(section + "/Height", p.stored.height());
        }
        ASSERT_TRUE(startup::CreateWindows(start));
        for (const auto &w : windows) {
            SCOPED_TRACE(w.window);
            QWidget *shown = w.open();
            ASSERT_TRUE(waitUntil([&] { return shown->windowHandle() && shown->windowHandle()->frameMargins().top() > 0; },
                                  OpenboxSession::kWindowManagerMs));
            EXPECT_TRUE(waitUntil([&] { return screen.contains(platform::FrameGeometry(shown)); }))
                << "frame at " << platform::FrameGeometry(shown).x() << "," << platform::FrameGeometry(shown).y() << " "
                << platform::FrameGeometry(shown).width() << "x" << platform::FrameGeometry(shown).height()
                << " on a screen of " << screen.width() << "x" << screen.height();
            const QSize frame = platform::FrameGeometry(shown).size();
            if (p.stored.isNull()) {
                own[w.window] = frame;
            } else if (w.kind == Tool) {
                EXPECT_TRUE(frame.width() <= screen.width() / 2 || frame.height() <= screen.height() / 2
                            || (frame.width() <= own[w.window].width() && frame.height() <= own[w.window].height()))
                    << "frame " << frame.width() << "x" << frame.height() << ", with no place stored "
                    << own[w.window].width() << "x" << own[w.window].height() << ", on a screen of "
                    << screen.width() << "x" << screen.height();
            }
        }
        startup::DestroyWindows();
    }
}

} // namespace
