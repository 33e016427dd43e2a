/*
 * Adds the map window's extra map sources to its menus and panel and runs them through three
 * library bindings: the map library (embedded online map), the exchange library (mission window)
 * and the utility library (packed maps). The constructor adds the menu items, binds the exchange
 * and utility libraries and clears any earlier temp folder. BuildControls adds the buttons and the
 * hidden control bar that showEmbeddedMap, saveMap and closeMap then use. "Get online map..."
 * opens the embedded map once the map library has ever been bound, and OpenBrowserMap otherwise.
 * The embedded widget is held in a QPointer, so m_embedded reads null once the library's widget is
 * gone.
 */
#include "NavSources.h"

#include "navigation/mapsources/BrowserMap.h"
#include "navigation/model/NavNeeds.h"

#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"
#include "platform/widgets/FormStorage.h"
#include "platform/widgets/HelpPages.h"

#include <QBoxLayout>
#include <QChildEvent>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace {

// Storage key for the browser map's base address; kDefaultOnlineMap is passed as the default when
// the key is read.
const QString kOnlineMapKey = QStringLiteral("OnlineMapBaseAddress");
const QString kDefaultOnlineMap = QStringLiteral("https://www.hovra.example/onlinemap/");
// Appended to the manual's base address and the translated help path in openHowTo.
const QString kHowToPage = QStringLiteral("NavigationMap.html");

// Wraps nav::Tr as a plain QString-to-QString function so it can be handed to OpenWebAddress.
QString translated(const QString &text) { return nav::Tr(text); }

// A base address the user has to set first.
void reportMissing(QWidget *owner, const QString &what, const char *setting, const char *section)
{
    // The sentence is translated first and then filled: %1 gets the translated `what`, while %2
    // and %3 (the setting and section names) go in untranslated.
    platform::ShowMessage(owner,
                          nav::Tr(QStringLiteral("No address of the %1 is set (setting \"%2\" in the section \"%3\")."))
                              .arg(nav::Tr(what), QLatin1String(setting), QLatin1String(section)),
                          nav::Tr(QStringLiteral("ERROR")), platform::MsgIcon::Error);
}

// Keeps the embedded map above everything else in the map area: the picture,
// its overlay, the markers and labels lie under the map while it is open
// (they are drawn on the panel, below any window, in the original), though
// they raise themselves as they move.
class MapOnTop : public QObject {
public:
    // The object name lets showEmbeddedMap find an existing filter among the map's direct
    // children, so showing the map again installs no second one.
    static constexpr const char *kName = "MapOnTop";

    // The map is the parent, so the filter is deleted with the map; it watches the area itself and
    // every child the area has now.
    MapOnTop(QWidget *map, QWidget *area)
        : QObject(map)
        , m_map(map)
    {
        setObjectName(QLatin1String(kName));
        area->installEventFilter(this);
        // Only the children present now; children added later are picked up through ChildAdded in
        // eventFilter.
        for (QObject *child : area->children())
            child->installEventFilter(this);
        m_map->raise();
    }

protected:
    // A child added to any watched object is watched too; a z-order change on any watched object
    // other than the map raises the map again. Returning false lets every event through unchanged.
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::ChildAdded)
            static_cast<QChildEvent *>(e)->child()->installEventFilter(this);
        else if (e->type() == QEvent::ZOrderChange && o != m_map)
            m_map->raise();
        return false;
    }

private:
    // Not owned: the filter is the map's child, not the other way round.
    QWidget *m_map;
};

} // namespace

// Parented to the window, so the sources are deleted with it.
TNavSources::TNavSources(const Host &host, QMenu *fileMenu, QMenu *waypointsMenu, QAction *beforeItem)
    : QObject(host.window)
    , m_host(host)
{
    setObjectName("NavSources");
    QMainWindow *window = m_host.window;
    // "Get online map..." and "Get old online map..." in the File menu.
    Getonlinemap1 = fileMenu->addAction(QStringLiteral("Get online map..."));
    Getonlinemap1->setObjectName("Getonlinemap1");
    Getoldonlinemap1 = fileMenu->addAction(QStringLiteral("Get old online map..."));
    Getoldonlinemap1->setObjectName("Getoldonlinemap1");
    // Shown by LoadMapLibrary once the map library is bound.
    Getoldonlinemap1->setVisible(false);
    // Queued: the menu closes before anything opens. Once a map library was
    // bound the item keeps to the embedded map, which says when it is gone.
    connect(Getonlinemap1, &QAction::triggered, this, [this] {
        // EverBound rather than bound: after Release the item still goes to showEmbeddedMap, which
        // reports the missing library in the window title instead of falling back to the browser.
        if (m_mapLibrary.EverBound())
            showEmbeddedMap();
        else if (OpenBrowserMap)
            OpenBrowserMap();
    }, Qt::QueuedConnection);
    connect(Getoldonlinemap1, &QAction::triggered, this, [this] {
        if (OpenBrowserMap)
            OpenBrowserMap();
    }, Qt::QueuedConnection);

    HowTo1 = fileMenu->addAction(QStringLiteral("How to..."));
    HowTo1->setObjectName("HowTo1");
    // In the WayPoints menu after "Generator...".
    Routedeskinterface = new QAction(QStringLiteral("Route Desk interface..."), waypointsMenu);
    Routedeskinterface->setObjectName("Routedeskinterface");
    // insertAction appends the item when `beforeItem` is null.
    waypointsMenu->insertAction(beforeItem, Routedeskinterface);
    Routedeskinterface->setVisible(false);
    // Queued: the menu closes before a window or the browser opens.
    OpenBrowserMap = [this] { openBrowserMapAtStoredPosition(); };
    connect(HowTo1, &QAction::triggered, this, [this] { openHowTo(); }, Qt::QueuedConnection);
    connect(Routedeskinterface, &QAction::triggered, this, [this] { runRoutedesk(); }, Qt::QueuedConnection);

    // The exchange library, then the utility library.
    if (m_routedesk.LoadRoutedeskLibrary(window) == navigation::RoutedeskBinding::State::Bound) {
        // The button does not exist yet, so the flag keeps the choice until BuildControls creates
        // it.
        m_routedeskButtonShown = true;
        Routedeskinterface->setVisible(true);
    }
    // A fitting library brings GPX logging and, with its unpacking, packed maps.
    m_utility.Load(platform::ProgramFolder());
    // Packed maps need both a fitting version and the packed-map feature.
    m_packedMapSupport = m_utility.VersionFits() && m_utility.PackedMaps();
    if (m_packedMapSupport) {
        // The folder name is fixed here and reused by RemoveMapTempFolder.
        m_mapTempFolder = nav::PackedMapFolder();
        // Leftovers of an earlier run.
        nav::RemoveMapTempFolder(m_mapTempFolder);
    }
}

void TNavSources::BuildControls(QBoxLayout *buttonRow, QWidget *after, QBoxLayout *column, QWidget *above,
                                QWidget *mapArea)
{
    m_mapArea = mapArea;
    // The buttons are created in the panel that holds `after`.
    QWidget *panel = after->parentWidget();
    // Beside the track and zoom buttons: the map button, then the exchange button.
    BGetMap = new QToolButton(panel);
    BGetMap->setObjectName("BGetMap");
    BGetMap->setText(QStringLiteral("Map"));
    BGetMap->setToolTip(QStringLiteral("Get online map..."));
    // Takes the state LoadMapLibrary may already have set.
    BGetMap->setVisible(m_mapButtonShown);
    // Goes through the menu action so the same queued dispatch (embedded or browser map) runs.
    connect(BGetMap, &QToolButton::clicked, this, [this] { Getonlinemap1->trigger(); });
    BRoutedesk = new QToolButton(panel);
    BRoutedesk->setObjectName("BRoutedesk");
    BRoutedesk->setText(QStringLiteral("Route Desk"));
    BRoutedesk->setToolTip(QStringLiteral("Route Desk interface..."));
    BRoutedesk->setVisible(m_routedeskButtonShown);
    connect(BRoutedesk, &QToolButton::clicked, this, [this] { runRoutedesk(); }, Qt::QueuedConnection);
    buttonRow->insertWidget(buttonRow->indexOf(after) + 1, BGetMap);
    buttonRow->insertWidget(buttonRow->indexOf(after) + 1, BRoutedesk);

    // The control bar along the bottom of the OSD panel.
    PMapControl = new QWidget(m_host.window);
    PMapControl->setObjectName("PMapControl");
    auto *bar = new QHBoxLayout(PMapControl);
    bar->setContentsMargins(4, 2, 4, 2);
    auto button = [&](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, PMapControl);
        b->setObjectName(QLatin1String(name));
        bar->addWidget(b);
        return b;
    };
    BMapSave = button("BMapSave", QStringLiteral("Save Map"));
    BMapMoveTo = button("BMapMoveTo", QStringLiteral("GoTo Skyvane..."));
    BMapClose = button("BMapClose", QStringLiteral("Close Online Map"));
    bar->addStretch();
    // Hidden until showEmbeddedMap shows it.
    PMapControl->hide();
    column->insertWidget(column->indexOf(above) + 1, PMapControl);
    connect(BMapSave, &QPushButton::clicked, this, [this] { saveMap(); });
    connect(BMapMoveTo, &QPushButton::clicked, this, [this] { moveToAircraft(); });
    connect(BMapClose, &QPushButton::clicked, this, [this] { closeMap(); });
}

void TNavSources::LoadMapLibrary()
{
    // Any outcome other than Bound leaves the map button and "Get old online map..." hidden.
    if (m_mapLibrary.LoadMapLibrary(m_host.window) != nav::MapLibraryBinding::Outcome::Bound)
        return;
    m_mapButtonShown = true;
    // BGetMap exists only after BuildControls; before that the flag alone carries the choice.
    if (BGetMap)
        BGetMap->show();
    Getoldonlinemap1->setVisible(true);
}

// A close released the library: the next show binds it again, so the
// online map stays at hand for the whole run.
void TNavSources::Rebind()
{
    // Only a library released by a close is bound again; one that never bound stays unbound.
    if (m_mapLibrary.Released())
        LoadMapLibrary();
}

// Closes a shown map and hides its bar before releasing the library, then clears the embedded map.
void TNavSources::Release()
{
    if (!MapLibraryBound())
        return;
    if (m_embedded) {
        m_mapLibrary.MapClose();
        PMapControl->hide();
    }
    m_mapLibrary.Release();
    m_embedded = nullptr;
}

void TNavSources::showEmbeddedMap()
{
    m_host.buildControls();
    QMainWindow *window = m_host.window;
    // A registry check result other than 1 unbinds the library and warns; the next check then
    // finds it unbound and the method ends with "ERROR Map" in the title.
    if (MapLibraryBound() && m_mapLibrary.DoCheckRegistry() != 1) {
        m_mapLibrary.Unbind();
        platform::ShowMessage(window,
                              nav::Tr(QStringLiteral("Map-Handler could not be added to Windows-Registry !\n\nMaybe no "
                                                     "write access for this user ? \n\nTry to restart DO-Ruzi as "
                                                     "adminsitrator once. ")),
                              nav::Tr(QStringLiteral("WARNING")), platform::MsgIcon::Warning);
    }
    if (!MapLibraryBound()) {
        window->setWindowTitle(QStringLiteral("ERROR Map"));
        return;
    }
    // lat and lon alias the host's aircraft position; ReadStoredPosition gets them together with
    // the stored "Lat"/"Lon" strings, and they decide the go-to below.
    double &lat = *m_host.aircraftLat;
    double &lon = *m_host.aircraftLon;
    const QStringList position = m_host.storedPosition();
    nav::ReadStoredPosition(position.value(0), position.value(1), lat, lon);
    // MapExecute may hand back no widget; the control bar is still shown and the map calls below
    // still run.
    m_embedded = m_mapLibrary.MapExecute(m_mapArea);
    if (m_embedded) {
        // Reparented into the map area and stretched over all of it.
        m_embedded->setParent(m_mapArea);
        m_embedded->setGeometry(m_mapArea->rect());
        if (!m_embedded->findChild<QObject *>(QLatin1String(MapOnTop::kName), Qt::FindDirectChildrenOnly))
            new MapOnTop(m_embedded, m_mapArea);
        m_embedded->show();
    }
    PMapControl->show();
    m_mapLibrary.MapResize();
    // An unusable position leaves the map at whatever view MapExecute gave it.
    if (nav::MapPositionUsable(lat, lon)) {
        m_mapLibrary.MapGoTo(lat, lon);
        m_mapLibrary.MapSetHovraPos(lat, lon);
    }
}

void TNavSources::FitEmbeddedMap()
{
    if (!MapLibraryBound() || !m_embedded)
        return;
    // Follows the map area's new size.
    m_embedded->setGeometry(m_mapArea->rect());
    m_host.window->setMinimumWidth(790);
}

void TNavSources::saveMap()
{
    // Before its first tile the map is blank: that is no picture to open as
    // the map. (A map that does not say counts as drawn.)
    const QVariant drawn = m_embedded ? m_embedded->property(darav_api::TilesShownProperty) : QVariant();
    // An invalid QVariant (no such property, or no map) counts as drawn; only an explicit false
    // stops the save.
    if (drawn.isValid() && !drawn.toBool()) {
        platform::ShowMessage(m_host.window,
                              nav::Tr(QStringLiteral("The online map shows no tiles yet. Save the map once they are shown.")),
                              nav::Tr(QStringLiteral("INFORMATION")), platform::MsgIcon::Information);
        return;
    }
    // Both buttons are disabled while MapSave runs and enabled again whatever it returns.
    BMapMoveTo->setEnabled(false);
    BMapSave->setEnabled(false);
    const QString name = m_mapLibrary.MapSave();
    BMapMoveTo->setEnabled(true);
    BMapSave->setEnabled(true);
    // An empty name means nothing was saved: the map stays open.
    if (name.isEmpty())
        return;
    // After a save the online map closes and the saved file is opened through the host; the host's
    // answer is not checked.
    m_mapLibrary.MapClose();
    PMapControl->hide();
    m_host.openMapFile(name);
}

void TNavSources::moveToAircraft()
{
    const double lat = *m_host.aircraftLat, lon = *m_host.aircraftLon;
    // An unusable position does nothing, so the map keeps its view.
    if (!nav::MapPositionUsable(lat, lon))
        return;
    m_mapLibrary.MapPanTo(lat, lon);
    m_mapLibrary.MapSetHovraPos(lat, lon);
}

void TNavSources::closeMap()
{
    // Closes the map and hides the bar but keeps the library bound and m_embedded as it is.
    m_mapLibrary.MapClose();
    PMapControl->hide();
}

void TNavSources::RemoveMapTempFolder()
{
    // Without packed-map support no folder name was set, so nothing is removed.
    if (m_packedMapSupport)
        nav::RemoveMapTempFolder(m_mapTempFolder);
}

void TNavSources::openBrowserMapAtStoredPosition()
{
    m_host.buildControls();
    // Trimmed, so a value of only spaces counts as missing.
    const QString base = m_host.storage->ReadString(kOnlineMapKey, kDefaultOnlineMap).trimmed();
    if (base.isEmpty()) {
        reportMissing(m_host.window, QStringLiteral("online map service"), "OnlineMapBaseAddress", "OSD_Setup");
        return;
    }
    const QStringList position = m_host.storedPosition();
    const QSize size = m_host.mapSize();
    // The stored "Lat"/"Lon" strings and the map picture's pixel size go into the address.
    platform::OpenWebAddress(
        m_host.window,
        nav::OnlineMapAddress(base, position.value(0), position.value(1), size.width(), size.height()), translated);
}

void TNavSources::openHowTo()
{
    const QString base = platform::ManualBaseAddress().trimmed();
    if (base.isEmpty()) {
        reportMissing(m_host.window, QStringLiteral("online manual"), "ManualBaseAddress", "Debug");
        return;
    }
    // Address = manual base + translated help path + page name.
    platform::OpenWebAddress(m_host.window, base + nav::Tr(platform::HelpPathKey) + kHowToPage, translated);
}

void TNavSources::runRoutedesk()
{
    // The list keeps the folder its dialog starts in: that folder is passed.
    QString start = nav::Needs().MissionStartFolder();
    // A slash is added unless present: "/data/missions" becomes "/data/missions/"; an empty folder
    // stays empty.
    if (!start.isEmpty() && !start.endsWith(u'/'))
        start += u'/';
    const QString result = m_routedesk.Execute(m_host.window, start);
    // An empty result means the window handed nothing back; nothing happens.
    if (result.isEmpty())
        return;
    const QFileInfo file(result);
    // Only an existing file ending in "wpl" in any case passes: "route.WPL" loads, "route.txt" or
    // a folder gets the error.
    if (!file.isFile() || file.suffix().compare(QLatin1String("wpl"), Qt::CaseInsensitive) != 0) {
        platform::ShowMessage(m_host.window,
                              nav::Tr(QStringLiteral("The Route-Desk interface handed back no mission file (*.wpl):"))
                                  + QLatin1Char('\n') + result,
                              nav::Tr(QStringLiteral("ERROR")), platform::MsgIcon::Error);
        return;
    }
    // The absolute path is passed, whatever form the window returned.
    nav::Needs().LoadMissionFile(file.absoluteFilePath());
}
