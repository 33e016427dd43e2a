// The map window's WayPoints menu and mission buttons.
#include "UNav.h"
#include "NavRoute.h"

#include "navigation/model/LastFix.h"
#include "navigation/model/NavNeeds.h"

#include "platform/Dialogs.h"
#include "platform/widgets/Gauges.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

// ---- Building

void TFNav::buildMissionParts()
{
    m_route->BuildMissionParts();    buildMissionButtons();
}

// Menu "WayPoints": with the window, the map's controls may come later.
void TFNav::buildMissionMenu()
{
    WayPointsMenu = menuBar()->addMenu(QStringLiteral("WayPoints"));
    WayPointsMenu->setObjectName("WayPointsMenu");
    Editor1 = WayPointsMenu->addAction(QStringLiteral("Editor..."));
    Editor1->setObjectName("Editor1");
    Generator1 = WayPointsMenu->addAction(QStringLiteral("Generator..."));
    Generator1->setObjectName("Generator1");
    AddSVPostoWaypointlist1 = WayPointsMenu->addAction(QStringLiteral("Add SV Pos. to WP list"));
    AddSVPostoWaypointlist1->setObjectName("AddSVPostoWaypointlist1");
    AddSVPostoWaypointlist1->setShortcut(QKeySequence(Qt::Key_F9));
    AddSVPostoWaypointlist1->setShortcutContext(Qt::WindowShortcut);
    // Queued: the menu closes before a window or message opens.
    connect(Editor1, &QAction::triggered, this, [this] { Editor1Click(); }, Qt::QueuedConnection);
    connect(Generator1, &QAction::triggered, this, [this] { Generator1Click(); }, Qt::QueuedConnection);
    connect(AddSVPostoWaypointlist1, &QAction::triggered, this, [this] { AddSVPostoWaypointlist1Click(); },
            Qt::QueuedConnection);
}

// The mission buttons sit in a bar of their own above the OSD panel, which
// has no width to spare.
QWidget *TFNav::buildMissionButtons()
{
    auto *bar = new QToolBar(QStringLiteral("Mission"), this);
    bar->setObjectName("PMissionButtons");
    bar->setMovable(false);
    bar->setFloatable(false);
    addToolBar(Qt::TopToolBarArea, bar);
    auto button = [&](const char *name, const QString &text, const QString &hint, const std::function<void()> &click) {
        auto *b = new QToolButton(bar);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setToolTip(hint);
        b->setAccessibleName(hint);
        connect(b, &QToolButton::clicked, this, click);
        bar->addWidget(b);
        return b;
    };
    BSendToWb = button("BSendToWb", QStringLiteral("Send WP"), QStringLiteral("Send waypoints to WayBoard"),
                       [] { nav::Needs().SendToWayBoard(); });
    BReceiveFromWB = button("BReceiveFromWB", QStringLiteral("Read WP"),
                            QStringLiteral("Receive Waypoints from WayBoard"), [] {
                                nav::Needs().ShowMissionList();
                                nav::Needs().ReceiveFromWayBoard();
                            });
    BHomePosition = button("BHomePosition", QStringLiteral("Home"),
                           QStringLiteral("Delete waypoint and fly to HomePosition..."),
                           [] { nav::Needs().DeleteAndFlyHome(); });
    BFlyTo = button("BFlyTo", QStringLiteral("Fly To"), QStringLiteral("Fly To..."), [] { nav::Needs().ShowFlyTo(); });
    BSimulator = button("BSimulator", QStringLiteral("Sim"), QStringLiteral("Start simulator..."),
                        [] { nav::Needs().ShowSimulator(); });
    BWPGen = button("BWPGen", QStringLiteral("WP Gen"), QStringLiteral("Waypoint Generator"),
                    [this] { Generator1Click(); });
    return bar;
}

// ---- The WayPoints menu

void TFNav::Editor1Click() { nav::Needs().ShowMissionList(); }

void TFNav::Generator1Click() { nav::Needs().ShowGenerator(); }

// The aircraft's position from the last OSD record with a fix in this run;
// the menu's captions are no source: they are stored, and a mission file
// writes its first point into them.
void TFNav::AddSVPostoWaypointlist1Click()
{
    const std::optional<nav::Fix> &fix = nav::ProgramLastFix().Get();
    if (!fix) {
        platform::ShowMessage(this,
                              nav::Tr(QStringLiteral("No GPS fix of the aircraft received yet: no position to add.")),
                              nav::Tr(QStringLiteral("ERROR")), platform::MsgIcon::Warning);
        return;
    }
    SetTargetPoint(fix->lat, fix->lon);
    nav::Needs().AddWaypoint(nav::point::Waypoint, m_state->AircraftHeading(), fix->altitude);
    activateWindow();
    setFocus();
}
