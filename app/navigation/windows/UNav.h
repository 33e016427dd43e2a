#pragma once

#include <QAction>
#include <QMainWindow>
#include <QTimer>

// The map window "OSD Data".
class TFNav : public QMainWindow {
    Q_OBJECT
public:
    explicit TFNav(QWidget *parent = nullptr);

    // "RX only": while ticked nothing is written to the port.
    QAction *ChkReadOnly = nullptr;
    // The data-link watchdog (315 ms).
    QTimer *Timer1 = nullptr;
};

extern TFNav *FNav;
