#pragma once

#include "navigation/mapsources/UtilityLibrary.h"
#include "navigation/model/MapLibraryBinding.h"
#include "navigation/routedesk/RoutedeskBinding.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QStringList>

#include <functional>

class QAction;
class QBoxLayout;
class QMainWindow;
class QMenu;
class QPushButton;
class QToolButton;
class QWidget;
namespace platform { class TFormStorage; }

// The map window's other map sources: the utility library (packed maps and
// GPX logging), the map library's online map embedded in the map area with
// its control bar, the online map in the browser, the manual's page, and
// the exchange library's window with the mission it hands back.
class TNavSources : public QObject {
public:
    // What the sources need of the map window.
    struct Host {
        QMainWindow *window = nullptr;
        platform::TFormStorage *storage = nullptr;      // the window's "OSD_Setup"
        double *aircraftLat = nullptr, *aircraftLon = nullptr;
        std::function<void()> buildControls;             // the window's controls, now
        std::function<QStringList()> storedPosition;     // "Lat: ...", "Lon: ..."
        std::function<QSize()> mapSize;                  // the map picture's size
        std::function<bool(const QString &file)> openMapFile;
    };

    // Adds the items to the "File" and "WayPoints" menus (the exchange item
    // before `beforeItem`) and binds the exchange and utility libraries.
    TNavSources(const Host &host, QMenu *fileMenu, QMenu *waypointsMenu, QAction *beforeItem);

    // The controls: the map and exchange buttons in the panel's button row
    // after `after`, the online map's bar in `column` below `above`, the
    // embedded map over `mapArea`.
    void BuildControls(QBoxLayout *buttonRow, QWidget *after, QBoxLayout *column, QWidget *above, QWidget *mapArea);

    // The map library: bound at creation, released by a close, bound again
    // by the next show.
    void LoadMapLibrary();
    void Rebind();
    void Release();
    bool MapLibraryBound() const { return m_mapLibrary.MapLibraryBound(); }
    // The map the library made, while it exists.
    QWidget *EmbeddedMap() const { return m_embedded; }
    // The map area changed its size.
    void FitEmbeddedMap();

    // Packed maps (".svz") are unpacked into MapTempFolder().
    bool PackedMapSupport() const { return m_packedMapSupport; }
    QString MapTempFolder() const { return m_mapTempFolder; }
    // The folder goes at a close and at the end.
    void RemoveMapTempFolder();
    nav::UtilityLibrary &Utility() { return m_utility; }

    // The browser map ("Get old online map...", and "Get online map..." while
    // no map library was bound); none: nothing opens.
    std::function<void()> OpenBrowserMap;

private:
    void showEmbeddedMap();
    void openBrowserMapAtStoredPosition();
    void openHowTo();
    void runRoutedesk();
    void saveMap();
    void moveToAircraft();
    void closeMap();

    Host m_host;
    QAction *Getonlinemap1 = nullptr;      // "Get online map..."
    QAction *Getoldonlinemap1 = nullptr;   // "Get old online map...": shown when the library is bound
    QAction *HowTo1 = nullptr;
    QAction *Routedeskinterface = nullptr; // hidden until the exchange library is bound
    QToolButton *BGetMap = nullptr;
    QToolButton *BRoutedesk = nullptr;
    QWidget *PMapControl = nullptr;
    QPushButton *BMapSave = nullptr, *BMapMoveTo = nullptr, *BMapClose = nullptr;
    QWidget *m_mapArea = nullptr;
    QPointer<QWidget> m_embedded;
    bool m_mapButtonShown = false;         // the map library was bound
    bool m_routedeskButtonShown = false;   // the exchange library was bound
    nav::MapLibraryBinding m_mapLibrary;
    navigation::RoutedeskBinding m_routedesk;
    nav::UtilityLibrary m_utility;
    bool m_packedMapSupport = false;
    QString m_mapTempFolder;
};
