#pragma once

#include "hub/model/SerialChannels.h"

#include <QObject>
#include <QString>

#include <memory>

class QFileSystemWatcher;

namespace hub {

// The SDL joystick reader from the joystick module beside the program; null
// with the reason in `error` when the module is missing or broken.
std::unique_ptr<JoystickReader> LoadJoystickReader(QString *error = nullptr);

// Whether the system shows a joystick device: a joystick node in /dev/input
// (js0...) or a device udev names a joystick in /dev/input/by-id. Until one
// is there the joystick module need not be loaded.
bool JoystickDevicePresent();

// Tells when input devices come or go (the system's file notifications on
// /dev/input, no polling): a joystick may have been plugged in.
class InputDeviceWatcher : public QObject {
    Q_OBJECT
public:
    explicit InputDeviceWatcher(QObject *parent = nullptr);

signals:
    void Changed();

private:
    void watchFolders();
    QFileSystemWatcher *m_watcher = nullptr;
};

} // namespace hub
