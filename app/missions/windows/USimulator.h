#pragma once

#include "missions/model/NavCommands.h"

#include <QDialog>

class QLabel;
class QPushButton;
namespace missions { class MapCompanions; }

// "Flight Simulator": switches the WayBoard's flight simulator on and off at
// the map's target point.
class TFSimulator : public QDialog {
    Q_OBJECT
public:
    explicit TFSimulator(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *LStartHint = nullptr;
    QLabel *LWebLabel = nullptr;
    QPushButton *BMotorOn = nullptr;
    QPushButton *BMotorOff = nullptr;

    missions::NavCommands Commands;

    void FormCreate();
    void BMotorOnClick();
    void BMotorOffClick();
    void SendSimulatorSwitch(std::uint8_t value);
    // The user chose a target point on the map: the simulator may start there.
    void TargetPointChosen();
    // The map's target click and close.
    void FollowMap(const missions::MapCompanions &map);

    // The manual page of the simulator: the help links' base address and path.
    static constexpr const char *kManualPathKey = "help/en/";
    static constexpr const char *kManualPage = "FlightSimulator";

protected:
    // The user closes the window: the simulator goes off. Hiding it sends nothing.
    void closeEvent(QCloseEvent *event) override;
    // Esc closes as the close box does, so the simulator never stays on unseen.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void build();
    const missions::MapCompanions *m_map = nullptr;
};

extern TFSimulator *FSimulator;
