#pragma once

#include "missions/model/GeneratorPatterns.h"

#include "platform/widgets/FormStorage.h"

#include <QDialog>
#include <QHash>
#include <QVariantMap>

#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace missions {
class MapCompanions;
struct CameraValues;
class TRadioGroup;
}

// The waypoint generator: fills the mission list with an area grid, a circle
// around a point of interest or a panorama at the map's target point; makes
// a blank map and sets up the map's overlay. A tool window on top of the
// others, made on its first use; the stored grid centre is read without it.
class TFWPGenerator : public QDialog {
    Q_OBJECT
public:
    explicit TFWPGenerator(QWidget *parent = nullptr);
    ~TFWPGenerator() override;

    // Centre of the drawn grid and radius circles.
    double FGridCenterLon = 0, FGridCenterLat = 0;

    QTabWidget *PageControl1 = nullptr;
    QWidget *TabGrid = nullptr, *TabCircle = nullptr, *TabPano = nullptr, *TabNewMap = nullptr, *TabDrawGrid = nullptr;
    // Area.
    QDoubleSpinBox *EMeterx = nullptr, *EMetery = nullptr;
    QSpinBox *EXPoints = nullptr, *EYPoints = nullptr, *EWinkel = nullptr;
    // The point presets, shown under the page that takes them.
    QWidget *PPresets = nullptr;
    QSpinBox *ERadius = nullptr, *EAltitude = nullptr, *EHeading = nullptr, *ECamNick = nullptr, *ESpeed = nullptr;
    QSpinBox *EClimbRate = nullptr, *EHaltTime = nullptr, *EEvent = nullptr, *EAutoTrigger = nullptr;
    QLineEdit *EPrefix = nullptr;
    QCheckBox *CBAddCurveDelayTime = nullptr, *CBCreateNewWPList = nullptr, *CBHeadingAlwaysToFront = nullptr;
    QToolButton *BOpenCameraTool = nullptr;
    QWidget *PGenerate = nullptr;
    QPushButton *BGenerate = nullptr, *BConvertAutoTrigger = nullptr;
    // Circle.
    QDoubleSpinBox *ERadiusCircle = nullptr;
    QSpinBox *ECircleNumWP = nullptr, *ECircleRotation = nullptr, *EArcAngle = nullptr;
    missions::TRadioGroup *RGCircleDirection = nullptr;
    QCheckBox *CBCloseCircle = nullptr;
    // Panorama.
    QSpinBox *EPanoNumWP = nullptr, *EPanoRotation = nullptr;
    QPushButton *Button1 = nullptr;
    missions::TRadioGroup *RGPanoDirection = nullptr;
    // New map.
    QPushButton *BCopySVPosition = nullptr, *BCreateMap = nullptr;
    QDoubleSpinBox *ELat = nullptr, *ELon = nullptr, *EMapHeight = nullptr, *EMapWidth = nullptr;
    // Draw grid.
    QCheckBox *CBRadius = nullptr, *CBGrid = nullptr, *CBFlyingRange = nullptr, *CBOperatingRange = nullptr,
              *CBDescendRange = nullptr;
    QDoubleSpinBox *EGridRadius = nullptr, *EGridRadius2 = nullptr, *EGridWidth = nullptr, *EGridHeight = nullptr;
    QComboBox *ColRadius = nullptr, *ColGrid = nullptr, *ColFlyingRange = nullptr, *ColOperatingRange = nullptr,
              *ColDescendRange = nullptr;
    QPushButton *BDrawGrid = nullptr;

    static constexpr char kSection[] = "WPGenerator";
    platform::TFormStorage FormStorage1{QString::fromLatin1(kSection)};

    // The overlay's named values as stored, with their defaults.
    QVariant NamedValue(const QString &name) const;

    // What the map window calls: shows the window on a page (TabGrid from
    // "Generator..." and BWPGen, TabDrawGrid from "Draw Grid..."); a target
    // click on the map enables "Generate" and its close hides the window.
    void ShowOnPage(QWidget *page);
    void ShowGridPage() { ShowOnPage(TabGrid); }
    void ShowDrawGridPage() { ShowOnPage(TabDrawGrid); }
    void MapClicked();
    void FollowMap(const missions::MapCompanions &map);
    bool GeneratorArmed() const;

    // Handlers.
    void FormCreate();
    // Where "Draw Grid" was last pressed, as stored: the map's target point
    // starts there (the program start puts it there, built or not).
    struct GridCentre {
        double lat = 0, lon = 0;
    };
    static GridCentre StoredGridCentre();
    void FormActivate();
    void FormPaint();
    void PageControl1Change();
    void BGenerateClick();
    // False when the pilot chose to keep the list as it is.
    bool GenerateArea();
    bool GenerateCircle();
    bool GeneratePanorama();
    void BConvertAutoTriggerClick();
    void BOpenCameraToolClick();
    // The camera tool's spacings and altitude into the area grid's edits.
    void TakeCameraValues(const missions::CameraValues &values);
    void Button1Click();
    void BCopySVPositionClick();
    void BCreateMapClick();
    void BDrawGridClick();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    enum class Kind { Area, Circle, Panorama };
    void buildWindow();
    QWidget *buildAreaPage();
    QWidget *buildCirclePage();
    QWidget *buildPanoramaPage();
    QWidget *buildNewMapPage();
    QWidget *buildDrawGridPage();
    QWidget *buildPresets();
    // The stored edits and check boxes.
    std::vector<QSpinBox *> storedSpins() const;
    std::vector<QCheckBox *> storedChecks() const;
    void restoreSettings();
    void saveSettings();
    // Steps 1 to 7 common to the three patterns; false when the pilot
    // chose to keep the list that "Delete existing WPs" would empty.
    bool addPattern(Kind kind, const missions::Pattern &pattern);
    void warn(const QString &text);

    QVariantMap m_named;
    // Each preset's row (label and edit) in the preset panel.
    QHash<QWidget *, QList<QWidget *>> m_presetRows;
    bool m_firstActivate = true, m_firstPaint = true, m_generating = false;
    const missions::MapCompanions *m_map = nullptr;
};

extern TFWPGenerator *FWPGenerator;
