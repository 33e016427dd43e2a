// Boxes under a real window manager (openbox on Xvfb, the xcb platform):
// with the windows that stay on top shown over the map, a box or file
// dialog from the hub comes above them all in the server's stacking order,
// takes the pilot's key, and is wide enough for its title.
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
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <functional>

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
};

bool framed(const QWidget *w)
{
    return w->isVisible() && w->windowHandle() && w->windowHandle()->frameMargins().top() > 0;
}

using BoxesInFront = StartupFixture;

TEST_F(BoxesInFront, ABoxFromTheHubComesAboveTheWindowsThatStayOnTopAndTakesTheKey)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server with a window manager";
    OpenboxSession wm;
    ASSERT_TRUE(wm.Start(QStringLiteral(OPENBOX_PROGRAM)));
    StackingOrder x;
    ASSERT_TRUE(x.Ok());
    ASSERT_TRUE(startup::CreateWindows(start));
    FDebug->show();
    FNav->show();
    const std::vector<const QWidget *> onTop{startup::Built(FWaypointList), startup::Built(FFlyTo),
                                             startup::Built(FWPGenerator), startup::Built(FCameraTool)};
    for (const QWidget *w : onTop)
        const_cast<QWidget *>(w)->show();
    ASSERT_TRUE(waitUntil([&] { return std::all_of(onTop.begin(), onTop.end(), framed); }, OpenboxSession::kWindowManagerMs));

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
             return platform::Dialogs().SaveFileName(FDebug, "Export (.csv)", folder, "*.csv").isEmpty();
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
            if (!waitUntil([&] { return x.Above(box, onTop).isEmpty(); }))
                faults << "under " + x.Above(box, onTop).join(", ");
            // The title in the window manager's bold font, beside its icon and buttons.
            QFont bold = box->font();
            bold.setBold(true);
            const int title = QFontMetrics(bold).horizontalAdvance(box->windowTitle());
            if (box->width() < title + 4 * box->windowHandle()->frameMargins().top())
                faults << QStringLiteral("%1 px wide for a title of %2 px").arg(box->width()).arg(title);
            if (!waitUntil([&] { return box->isActiveWindow(); }))
                faults << "not the active window";
            x.Press({c.key});
            if (!waitUntil([&] { return !box->isVisible(); })) {
                faults << "the key was not taken";
                box->close();
            }
        });
        EXPECT_TRUE(c.show());
        EXPECT_EQ(faults, QStringList());
    }
}

} // namespace
