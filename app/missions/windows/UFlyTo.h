#pragma once

#include "missions/model/NavCommands.h"
#include "platform/widgets/FormStorage.h"

#include <QDialog>

#include <array>

class QAction;
class QActionGroup;
class QCheckBox;
class QDial;
class QDoubleSpinBox;
class QMenu;
class QPushButton;
class QSlider;
class QSpinBox;
class QToolButton;
namespace missions { class MapCompanions; }

// "Fly To...": sends the aircraft to the map's target point, or lands it
// where it was last seen.
class TFFlyTo : public QDialog {
    Q_OBJECT
public:
    explicit TFFlyTo(QWidget *parent = nullptr);
    ~TFFlyTo() override;

    QSlider *SliderAltitude = nullptr;
    QSlider *SliderClimbRate = nullptr;
    QSlider *SliderSpeed = nullptr;
    QDoubleSpinBox *EAltitude = nullptr;
    QDoubleSpinBox *EClimbRate = nullptr;
    QDoubleSpinBox *ESpeed = nullptr;
    QDial *WheelHeading = nullptr;
    QSpinBox *EHeading = nullptr;
    QCheckBox *ChkHeadingEnabled = nullptr;
    QCheckBox *CBClearWPList = nullptr;
    QPushButton *BFlyTo = nullptr;
    QToolButton *SpeedButton2 = nullptr;
    QMenu *PopupMenuConfirm = nullptr;
    QAction *AskBeforeFlyTo = nullptr;
    QPushButton *BAutoLand = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QMenu *PopupMenuAutoLand = nullptr;
    // "0.5 m/s" .. "1.5 m/s"; each item's tag is its rate in 0.1 m/s.
    std::array<QAction *, 11> DescentRates{};
    int PopupMenuAutoLandTag = 8;

    missions::NavCommands Commands;

    void SliderAltitudeChange(QSlider *slider);
    void EAltitudeExit(QDoubleSpinBox *edit);
    void WheelHeadingChange();
    void EHeadingExit();
    // Sets the heading edit and the dial together.
    void ShowHeading(int heading);
    void ChkHeadingEnabledClick();
    void BFlyToClick();
    void BAutoLandClick();
    void AskBeforeFlyToClick();
    void N05msClick(QAction *item);
    void FormShow();
    // The user chose a target point on the map: fly-to may start.
    void TargetPointChosen();
    // The map's target click.
    void FollowMap(const missions::MapCompanions &map);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    void restoreSettings();
    void saveSettings();
    QSlider *partnerSlider(QDoubleSpinBox *edit) const;
    QDoubleSpinBox *partnerEdit(QSlider *slider) const;
    int scaleOf(QDoubleSpinBox *edit) const;
    void lineLostMessage();

    bool m_paired = false;
    const missions::MapCompanions *m_map = nullptr;
    platform::TFormStorage FormStorage1{QStringLiteral("FlyTo")};
};

extern TFFlyTo *FFlyTo;
