// The map window's other map sources: the utility library (packed maps and
// GPX logging), the online map in the browser, the manual's page, and the
// exchange library's window with the mission it hands back.
#include "UNav.h"

#include "navigation/mapsources/BrowserMap.h"
#include "navigation/model/NavNeeds.h"

#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"
#include "platform/widgets/HelpPages.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

namespace {

const char *const kPackedMapFilter = "(*.jpg, *.svz)|*.jpg;*.svz|(*.jpg)|*.jpg|(*.svz)|*.svz";
const QString kOnlineMapKey = QStringLiteral("OnlineMapBaseAddress");
const QString kDefaultOnlineMap = QStringLiteral("https://www.hovra.example/onlinemap/");
const QString kHowToPage = QStringLiteral("NavigationMap.html");

// The menu of that name, made (before `before`, when given) if no part of the
// window has made it yet.
QMenu *namedMenu(QMenuBar *bar, const char *name, const QString &title, const char *before)
{
    if (auto *menu = bar->findChild<QMenu *>(QLatin1String(name)))
        return menu;
    auto *menu = new QMenu(title, bar);
    menu->setObjectName(QLatin1String(name));
    auto *next = before ? bar->findChild<QMenu *>(QLatin1String(before)) : nullptr;
    if (next)
        bar->insertMenu(next->menuAction(), menu);
    else
        bar->addMenu(menu);
    return menu;
}

QString translated(const QString &text) { return nav::Tr(text); }

// A base address the user has to set first.
void reportMissing(QWidget *owner, const QString &what, const char *setting, const char *section)
{
    platform::ShowMessage(owner,
                          nav::Tr(QStringLiteral("No address of the %1 is set (setting \"%2\" in the section \"%3\")."))
                              .arg(nav::Tr(what), QLatin1String(setting), QLatin1String(section)),
                          nav::Tr(QStringLiteral("ERROR")), platform::MsgIcon::Error);
}

} // namespace

void TFNav::bindMapSources()
{
    QMenuBar *bar = menuBar();
    QMenu *file = namedMenu(bar, "File1", QStringLiteral("File"), nullptr);
    HowTo1 = file->addAction(QStringLiteral("How to..."));
    HowTo1->setObjectName("HowTo1");
    // In the WayPoints menu after "Generator...".
    QMenu *waypoints = namedMenu(bar, "WayPointsMenu", QStringLiteral("WayPoints"), "Display1");
    Routedeskinterface = new QAction(QStringLiteral("Route Desk interface..."), waypoints);
    Routedeskinterface->setObjectName("Routedeskinterface");
    waypoints->insertAction(AddSVPostoWaypointlist1, Routedeskinterface);
    Routedeskinterface->setVisible(false);
    // Queued: the menu closes before a window or the browser opens.
    // "Get online map..." (while no map library is bound) and "Get old online map...".
    OpenBrowserMap = [this] { Getonlinemap1Click(); };
    connect(HowTo1, &QAction::triggered, this, [this] { HowTo1Click(); }, Qt::QueuedConnection);
    connect(Routedeskinterface, &QAction::triggered, this, [this] { RoutedeskinterfaceClick(); },
            Qt::QueuedConnection);

    // The exchange library, then the utility library.
    if (Routedesk.LoadRoutedeskLibrary(this) == navigation::RoutedeskBinding::State::Bound) {
        m_routedeskButtonShown = true;
        Routedeskinterface->setVisible(true);
    }
    // A fitting library brings GPX logging (set up with the logs) and,
    // with its unpacking, packed maps.
    Utility.Load(platform::ProgramFolder());
    PackedMapSupport = Utility.VersionFits() && Utility.PackedMaps();
    if (PackedMapSupport) {
        OpenPictureDialog.Filter = QLatin1String(kPackedMapFilter);
        MapTempFolder = nav::PackedMapFolder();
        // Leftovers of an earlier run.
        nav::RemoveMapTempFolder(MapTempFolder);
    }
}

// The button beside the zoom button, shown once the exchange library is bound.
void TFNav::buildRoutedeskButton()
{
    BRoutedesk = new QToolButton(POSD);
    BRoutedesk->setObjectName("BRoutedesk");
    BRoutedesk->setText(QStringLiteral("Route Desk"));
    BRoutedesk->setToolTip(QStringLiteral("Route Desk interface..."));
    BRoutedesk->setVisible(m_routedeskButtonShown);
    if (auto *row = qobject_cast<QHBoxLayout *>(BToogleMapView->parentWidget()->layout()))
        row->insertWidget(row->indexOf(BToogleMapView) + 1, BRoutedesk);
    connect(BRoutedesk, &QToolButton::clicked, this, [this] { RoutedeskinterfaceClick(); }, Qt::QueuedConnection);
}

void TFNav::removeMapTempFolder()
{
    if (PackedMapSupport)
        nav::RemoveMapTempFolder(MapTempFolder);
}

void TFNav::Getonlinemap1Click()
{
    BuildWidgets();
    const QString base = FormStorage1.ReadString(kOnlineMapKey, kDefaultOnlineMap).trimmed();
    if (base.isEmpty()) {
        reportMissing(this, QStringLiteral("online map service"), "OnlineMapBaseAddress", "OSD_Setup");
        return;
    }
    platform::OpenWebAddress(this,
                             nav::OnlineMapAddress(base, Menu_GPSLat->text(), Menu_GPSLon->text(), Image1->width(),
                                                   Image1->height()),
                             translated);
}

void TFNav::HowTo1Click()
{
    const QString base = platform::ManualBaseAddress().trimmed();
    if (base.isEmpty()) {
        reportMissing(this, QStringLiteral("online manual"), "ManualBaseAddress", "Debug");
        return;
    }
    platform::OpenWebAddress(this, base + nav::Tr(platform::HelpPathKey) + kHowToPage, translated);
}

void TFNav::RoutedeskinterfaceClick()
{
    // The list keeps the folder its dialog starts in: that folder is passed.
    QString start = nav::Needs().MissionStartFolder();
    if (!start.isEmpty() && !start.endsWith(u'/'))
        start += u'/';
    const QString result = Routedesk.Execute(this, start);
    if (result.isEmpty())
        return;
    const QFileInfo file(result);
    if (!file.isFile() || file.suffix().compare(QLatin1String("wpl"), Qt::CaseInsensitive) != 0) {
        platform::ShowMessage(this,
                              nav::Tr(QStringLiteral("The Route-Desk interface handed back no mission file (*.wpl):"))
                                  + QLatin1Char('\n') + result,
                              nav::Tr(QStringLiteral("ERROR")), platform::MsgIcon::Error);
        return;
    }
    nav::Needs().LoadMissionFile(file.absoluteFilePath());
}
