#pragma once

#include "SimBootloader.h"

#include <QObject>
#include <QTimer>

namespace sim {

// A LensBoard alone on the line, for trying the Lens-Board data commands and
// "Auto Update" by hand: its bootloader (a type-10 chip with its 1024-byte
// EEPROM) and, while its application runs, a debug-data frame from address 6
// twice a second, so that the program offers the Lens-Board items.
class SimLensBoard : public QObject {
    Q_OBJECT
public:
    static constexpr std::uint8_t kAddress = 6;

    explicit SimLensBoard(const QString &linkPath = QString(), QObject *parent = nullptr);

    bool Start();
    QString DevicePath() const { return Boot.DevicePath(); }

    SimBootloader Boot;
    SimBootloader::Device &Board() { return Boot.Devices[255]; }

private:
    void sendDebugData();
    QTimer m_debugTimer;
};

} // namespace sim
