// Boxes under a real window manager (openbox on Xvfb, the xcb platform):
// with the windows that stay on top shown over the map, a box or file
// dialog from the hub comes above them all in the server's stacking order,
// owned by a window of the program and not above other programs (the
// windows that stay on top give way while it is open), takes the pilot's key, and is wide enough for its title; the hub, once the
// pilot turns to it, comes above them and its buttons take his clicks.
#include "StartupFixture.h"

#include "../support/OpenboxSession.h"
#include "../support/WaitUntil.h"
#include "../support/XTestClient.h"

#include "hub/windows/UDebug.h"
#include "missions/windows/UCameraTool.h"
#include "missions/windows/UFlyTo.h"
#include "missions/windows/UWPGenerator.h"
#include "missions/windows/UWaypointList.h"
#include "navigation/windows/UNav.h"

#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

constexpr xcb_keysym_t kReturn = 0xff0d, kEscape = 0xff1b;

// The server's stacking order as another client sees it.
class StackingOrder : public XTestClient {
public:
    // Lowest first: the root's children, the window manager's frames.
    std::vector<xcb_window_t> TopLevels()
    {
        std::vector<xcb_window_t> order;
        if (auto *r = xcb_query_tree_reply(m_c, xcb_query_tree(m_c, m_root), nullptr)) {
            const xcb_window_t *kids = xcb_query_tree_children(r);
            order.assign(kids, kids + xcb_query_tree_children_length(r));
            std::free(r);
        }
        return order;
    }
    // The root's child that holds `w`: its frame.
    xcb_window_t FrameOf(xcb_window_t w)
    {
        while (w) {
            auto *r = xcb_query_tree_reply(m_c, xcb_query_tree(m_c, w), nullptr);
            if (!r)
                return XCB_NONE;
            const xcb_window_t parent = r->parent;
            std::free(r);
            if (parent == m_root)
                return w;
            w = parent;
        }
        return XCB_NONE;
    }
    // The names of `windows` that the server shows above `box`.
    QStringList Above(const QWidget *box, const std::vector<const QWidget *> &windows)
    {
        const std::vector<xcb_window_t> order = TopLevels();
        const auto place = [&](const QWidget *w) {
            return std::find(order.begin(), order.end(), FrameOf(xcb_window_t(w->winId()))) - order.begin();
        };
        QStringList above;
        for (const QWidget *w : windows)
            if (place(w) > place(box))
                above << w->objectName();
        return above;
    }
    // A point of `w`'s title bar that no other window covers, away from the
    // icon and the buttons: a click there activates and raises it as the
    // pilot's would.
    std::optional<QPoint> OpenTitlePoint(const QWidget *w)
    {
        const std::vector<xcb_window_t> order = TopLevels();
        auto it = std::find(order.begin(), order.end(), FrameOf(xcb_window_t(w->winId())));
        if (it == order.end())
            return std::nullopt;
        const QRect frame = Geometry(*it);
        std::vector<QRect> over;
        while (++it != order.end())
            if (Viewable(*it))
                over.push_back(Geometry(*it));
        const int title = w->windowHandle()->frameMargins().top();
        for (int x = frame.left() + 2 * title; x < frame.right() - 4 * title; x += 4) {
            const QPoint p(x, frame.top() + title / 2);
            if (std::none_of(over.begin(), over.end(), [&](const QRect &r) { return r.contains(p); }))
                return p;
        }
        return std::nullopt;
    }

private:
    QRect Geometry(xcb_window_t w)
    {
        QRect r;
        if (auto *g = xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, w), nullptr)) {
            r = QRect(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width);
            std::free(g);
        }
        return r;
    }
};

bool framed(const QWidget *w)
{
    return w->isVisible() && w->windowHandle() && w->windowHandle()->frameMargins().top() > 0;
}

// The program's windows under openbox: the hub, the map over it, and
// windows that stay on top over both.
class BoxesInFront : public StartupFixture {
protected:
    void StartProgram()
    {
        ASSERT_TRUE(wm.Start(QStringLiteral(OPENBOX_PROGRAM)));
        ASSERT_TRUE(x.emplace().Ok());
        ASSERT_TRUE(startup::CreateWindows(start));
        FDebug->show();
        FNav->show();
    }
    void ShowFramed(const std::vector<const QWidget *> &onTop)
    {
        for (const QWidget *w : onTop)
            const_cast<QWidget *>(w)->show();
        ASSERT_TRUE(waitUntil([&] { return framed(FDebug) && framed(FNav) && std::all_of(onTop.begin(), onTop.end(), framed); },
                              OpenboxSession::kWindowManagerMs));
    }

    OpenboxSession wm;
    std::optional<StackingOrder> x;
};

TEST_F(BoxesInFront, ABoxFromTheHubComesAboveTheWindowsThatStayOnTopAndTakesTheKey)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server with a window manager";
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    const std::vector<const QWidget *> onTop{startup::Built(FWaypointList), startup::Built(FFlyTo),
                                             startup::Built(FWPGenerator), startup::Built(FCameraTool)};
    ASSERT_NO_FATAL_FAILURE(ShowFramed(onTop));

    // From here the program's own boxes and file dialogs, not the script.
    platform::SetDialogProvider(nullptr);
    const QString folder = dir.path();
    const struct {
        const char *box;
        std::function<bool()> show;   // true: answered as the key says
        xcb_keysym_t key;
    } cases[] = {
        {"information",
         [] {
             return platform::ShowMessage(FDebug, "51 records loaded", "INFORMATION", platform::MsgIcon::Information)
                    == platform::IDOK;
         },
         kReturn},
        {"question",
         [] {
             return platform::ShowMessage(FDebug, "Save only active/visible data?", "Export (.csv)",
                                          platform::MsgIcon::Question, platform::MB_YESNO)
                    == platform::IDYES;
         },
         kReturn},
        {"question without an owner",
         [] {
             return platform::ShowMessage(nullptr, "Are you sure ?", "Delete ALL waypoints on map",
                                          platform::MsgIcon::Question, platform::MB_YESNO)
                    == platform::IDNO;
         },
         kEscape},
        {"file dialog",
         [folder] {
             return platform::Dialogs().SaveFileName(FDebug, "Export (.csv)", folder, "*.csv", "csv").isEmpty();
         },
         kEscape},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.box);
        QStringList faults;
        QTimer::singleShot(0, [&] {
            QWidget *box = nullptr;
            if (!waitUntil([&] { return (box = QApplication::activeModalWidget()) && framed(box); },
                           OpenboxSession::kWindowManagerMs)) {
                faults << "no box came framed";
                if (box)
                    box->close();
                return;
            }
            if (!waitUntil([&] { return x->Above(box, onTop).isEmpty(); }))
                faults << "under " + x->Above(box, onTop).join(", ");
            // Above the program's windows, not above every other program's.
            if (x->HasState(xcb_window_t(box->winId()), "_NET_WM_STATE_ABOVE"))
                faults << "above other programs";
            if (!box->windowHandle()->transientParent())
                faults << "no owner";
            // The title in the window manager's bold font, beside its icon and buttons.
            QFont bold = box->font();
            bold.setBold(true);
            // Waited for: Qt makes a box's X window before it sizes the box
            // for its text (at 100 x 30 for a box with an owner), and the
            // server's notice of that first size may reach the box after it
            // was sized; the window manager frames it at its full size.
            const int title = QFontMetrics(bold).horizontalAdvance(box->windowTitle());
            const auto wideEnough = [&] { return box->width() >= title + 4 * box->windowHandle()->frameMargins().top(); };
            if (!waitUntil(wideEnough))
                faults << QStringLiteral("%1 px wide for a title of %2 px").arg(box->width()).arg(title);
            if (!waitUntil([&] { return box->isActiveWindow(); }))
                faults << "not the active window";
            // Qt may hold the box active a moment before the window manager
            // hands the program the keyboard (Qt hands the keys on to it).
            if (!waitUntil([&] { return IsWindowOfThisProgram(x->InputFocus()); }))
                faults << "the program never got the keyboard";
            x->Press({c.key});
            if (!waitUntil([&] { return !box->isVisible(); })) {
                faults << "the key was not taken";
                box->close();
            }
        });
        EXPECT_TRUE(c.show());
        EXPECT_EQ(faults, QStringList());
    }
}

TEST_F(BoxesInFront, TheHubTurnedToComesAboveTheMapsToolsAndTheMapTurnedToBringsThemBack)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server with a window manager";
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    TFDebug *hub = FDebug;
    const std::vector<const QWidget *> tools{startup::Built(FWaypointList), startup::Built(FFlyTo),
                                             startup::Built(FWPGenerator)};
    ASSERT_NO_FATAL_FAILURE(ShowFramed(tools));

    // The hub at the corner, the map over its right half, the tools over
    // both below the title bars; the mission list over the hub's "Exit".
    QPushButton *exit = hub->findChild<QPushButton *>("BitBtn5");
    ASSERT_TRUE(exit);
    const int title = hub->windowHandle()->frameMargins().top();
    hub->move(0, 0);
    // On a small screen the hub's controls scroll: the pilot brings "Exit" out.
    for (QWidget *w = exit->parentWidget(); w; w = w->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(w))
            area->ensureWidgetVisible(exit);
    FNav->resize(480, 320);
    FNav->move(hub->frameGeometry().width() / 2, 2 * title);
    const QPoint exitAt = exit->mapToGlobal(exit->rect().center());
    FWaypointList->move(exitAt - QPoint(20, 20));
    FFlyTo->move(title, 3 * title);
    FWPGenerator->move(hub->frameGeometry().width() / 2 + title, 4 * title);
    std::optional<QPoint> hubTitle, mapTitle;
    ASSERT_TRUE(waitUntil([&] {
        return (hubTitle = x->OpenTitlePoint(hub)) && (mapTitle = x->OpenTitlePoint(FNav))
               && FWaypointList->frameGeometry().contains(exit->mapToGlobal(exit->rect().center()));
    })) << "no open title bar to click";
    const QStringList names{"FWaypointList", "FFlyTo", "FWPGenerator"};
    EXPECT_TRUE(waitUntil([&] { return x->Above(hub, tools) == names; })) << x->Above(hub, tools).join(", ").toStdString();

    // The pilot turns to the hub, then to the map, then to the hub's "Exit".
    x->Click(hubTitle->x(), hubTitle->y());
    ASSERT_TRUE(waitUntil([&] { return hub->isActiveWindow(); }));
    EXPECT_TRUE(waitUntil([&] { return x->Above(hub, tools).isEmpty(); }))
        << "hub under " << x->Above(hub, tools).join(", ").toStdString();

    ASSERT_TRUE(waitUntil([&] { return (mapTitle = x->OpenTitlePoint(FNav)).has_value(); }));
    x->Click(mapTitle->x(), mapTitle->y());
    ASSERT_TRUE(waitUntil([&] { return FNav->isActiveWindow(); }));
    EXPECT_TRUE(waitUntil([&] { return x->Above(FNav, tools) == names && x->Above(hub, tools) == names; }))
        << "above the map " << x->Above(FNav, tools).join(", ").toStdString() << "; above the hub "
        << x->Above(hub, tools).join(", ").toStdString();

    ASSERT_TRUE(waitUntil([&] { return (hubTitle = x->OpenTitlePoint(hub)).has_value(); }));
    x->Click(hubTitle->x(), hubTitle->y());
    ASSERT_TRUE(waitUntil([&] { return hub->isActiveWindow(); }));
    EXPECT_TRUE(waitUntil([&] { return x->Above(hub, tools).isEmpty(); }));
    int exits = 0;
    QObject::connect(exit, &QPushButton::clicked, [&] { ++exits; });
    const QPoint exitNow = exit->mapToGlobal(exit->rect().center());
    x->Click(exitNow.x(), exitNow.y());
    EXPECT_TRUE(waitUntil([&] { return exits == 1; })) << "\"Exit\" took no click";
}

} // namespace
