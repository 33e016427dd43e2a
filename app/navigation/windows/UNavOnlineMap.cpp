// The map window's online map: the map library bound at creation (and again
// at a show after a close released it), the map embedded in the map area,
// its control bar and the button and menu items that open it.
#include "UNav.h"

#include "navigation/model/NavNeeds.h"

#include "platform/Dialogs.h"

#include <QChildEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Keeps the embedded map above everything else in the map area: the picture,
// its overlay, the markers and labels lie under the map while it is open
// (they are drawn on the panel, below any window, in the original), though
// they raise themselves as they move.
class MapOnTop : public QObject {
public:
    static constexpr const char *kName = "MapOnTop";

    MapOnTop(QWidget *map, QWidget *area)
        : QObject(map)
        , m_map(map)
    {
        setObjectName(QLatin1String(kName));
        area->installEventFilter(this);
        for (QObject *child : area->children())
            child->installEventFilter(this);
        m_map->raise();
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::ChildAdded)
            static_cast<QChildEvent *>(e)->child()->installEventFilter(this);
        else if (e->type() == QEvent::ZOrderChange && o != m_map)
            m_map->raise();
        return false;
    }

private:
    QWidget *m_map;
};
} // namespace

// "Get online map..." and "Get old online map..." in the File menu.
void TFNav::buildOnlineMapMenu()
{
    auto *file = findChild<QMenu *>(QStringLiteral("File1"));
    Getonlinemap1 = file->addAction(QStringLiteral("Get online map..."));
    Getonlinemap1->setObjectName("Getonlinemap1");
    Getoldonlinemap1 = file->addAction(QStringLiteral("Get old online map..."));
    Getoldonlinemap1->setObjectName("Getoldonlinemap1");
    Getoldonlinemap1->setVisible(false);
    // Queued: the menu closes before anything opens. Once a map library was
    // bound the item keeps to the embedded map, which says when it is gone.
    connect(Getonlinemap1, &QAction::triggered, this, [this] {
        if (MapLibrary.EverBound())
            ShowEmbeddedMap();
        else if (OpenBrowserMap)
            OpenBrowserMap();
    }, Qt::QueuedConnection);
    connect(Getoldonlinemap1, &QAction::triggered, this, [this] {
        if (OpenBrowserMap)
            OpenBrowserMap();
    }, Qt::QueuedConnection);
}

void TFNav::buildOnlineMapControls()
{
    // Beside the track and zoom buttons.
    BGetMap = new QToolButton(BClearTrack->parentWidget());
    BGetMap->setObjectName("BGetMap");
    BGetMap->setText(QStringLiteral("Map"));
    BGetMap->setToolTip(QStringLiteral("Get online map..."));
    BGetMap->setVisible(m_mapButtonShown);
    if (auto *row = qobject_cast<QHBoxLayout *>(BClearTrack->parentWidget()->layout()))
        row->insertWidget(row->indexOf(BToogleMapView) + 1, BGetMap);
    connect(BGetMap, &QToolButton::clicked, this, [this] { BGetMapClick(); });

    // The control bar along the bottom of the OSD panel.
    PMapControl = new QWidget(this);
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
    PMapControl->hide();
    if (auto *column = qobject_cast<QVBoxLayout *>(centralWidget()->layout()))
        column->insertWidget(column->indexOf(PTop) + 1, PMapControl);
    connect(BMapSave, &QPushButton::clicked, this, [this] { BMapSaveClick(); });
    connect(BMapMoveTo, &QPushButton::clicked, this, [this] { BMapMoveToClick(); });
    connect(BMapClose, &QPushButton::clicked, this, [this] { BMapCloseClick(); });
}

void TFNav::LoadMapLibrary()
{
    if (MapLibrary.LoadMapLibrary(this) != nav::MapLibraryBinding::Outcome::Bound)
        return;
    m_mapButtonShown = true;
    if (BGetMap)
        BGetMap->show();
    Getoldonlinemap1->setVisible(true);
}

// A close released the library: the next show binds it again, so the
// online map stays at hand for the whole run.
void TFNav::rebindMapLibrary()
{
    if (MapLibrary.Released())
        LoadMapLibrary();
}

void TFNav::releaseMapLibrary()
{
    if (!MapLibraryBound())
        return;
    if (EmbeddedMapWindow) {
        MapLibrary.MapClose();
        PMapControl->hide();
    }
    MapLibrary.Release();
    EmbeddedMapWindow = nullptr;
}

void TFNav::ShowEmbeddedMap()
{
    BuildWidgets();
    if (MapLibraryBound() && MapLibrary.DoCheckRegistry() != 1) {
        MapLibrary.Unbind();
        platform::ShowMessage(this,
                              nav::Tr(QStringLiteral("Map-Handler could not be added to Windows-Registry !\n\nMaybe no "
                                                     "write access for this user ? \n\nTry to restart DO-Ruzi as "
                                                     "adminsitrator once. ")),
                              nav::Tr(QStringLiteral("WARNING")), platform::MsgIcon::Warning);
    }
    if (!MapLibraryBound()) {
        setWindowTitle(QStringLiteral("ERROR Map"));
        return;
    }
    nav::ReadStoredPosition(Menu_GPSLat->text(), Menu_GPSLon->text(), AircraftLat, AircraftLon);
    EmbeddedMapWindow = MapLibrary.MapExecute(Panel1);
    if (EmbeddedMapWindow) {
        EmbeddedMapWindow->setParent(Panel1);
        EmbeddedMapWindow->setGeometry(Panel1->rect());
        if (!EmbeddedMapWindow->findChild<QObject *>(QLatin1String(MapOnTop::kName), Qt::FindDirectChildrenOnly))
            new MapOnTop(EmbeddedMapWindow, Panel1);
        EmbeddedMapWindow->show();
    }
    PMapControl->show();
    MapLibrary.MapResize();
    if (nav::MapPositionUsable(AircraftLat, AircraftLon)) {
        MapLibrary.MapGoTo(AircraftLat, AircraftLon);
        MapLibrary.MapSetHovraPos(AircraftLat, AircraftLon);
    }
}

void TFNav::fitEmbeddedMap()
{
    if (!MapLibraryBound() || !EmbeddedMapWindow)
        return;
    EmbeddedMapWindow->setGeometry(Panel1->rect());
    setMinimumWidth(790);
}

void TFNav::BGetMapClick() { Getonlinemap1->trigger(); }

void TFNav::BMapSaveClick()
{
    BMapMoveTo->setEnabled(false);
    BMapSave->setEnabled(false);
    const QString name = MapLibrary.MapSave();
    BMapMoveTo->setEnabled(true);
    BMapSave->setEnabled(true);
    if (name.isEmpty())
        return;
    MapLibrary.MapClose();
    PMapControl->hide();
    OpenMapFile(name);
}

void TFNav::BMapMoveToClick()
{
    if (!nav::MapPositionUsable(AircraftLat, AircraftLon))
        return;
    MapLibrary.MapPanTo(AircraftLat, AircraftLon);
    MapLibrary.MapSetHovraPos(AircraftLat, AircraftLon);
}

void TFNav::BMapCloseClick()
{
    MapLibrary.MapClose();
    PMapControl->hide();
}
