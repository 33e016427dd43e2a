#pragma once

#include "SerialChannels.h"

#include <QObject>

#include <array>

namespace hub {

// What the serial-channel window last read of joysticks 1 and 2, for the
// joystick monitor: the window writes each read, the monitor shows it on its
// own timer.
class JoystickReadings : public QObject {
    Q_OBJECT
public:
    struct Reading {
        JoyResult result = kJoyUnplugged;   // nothing read yet
        JoyInfo info;
        JoyCaps caps;
    };

    const Reading &Get(int joystick) const { return m_readings[joystick]; }
    void Set(int joystick, const Reading &reading) { m_readings[joystick] = reading; }

private:
    std::array<Reading, 2> m_readings{};
};

} // namespace hub
