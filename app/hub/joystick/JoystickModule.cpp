/*
 * Loads the joystick reader from a separate module, checks /dev/input for joystick device nodes,
 * and watches the input folders so that a device coming or going emits Changed. After each folder
 * change the watched folders are set up again, because /dev/input/by-id may appear only later.
 */
#include "JoystickModule.h"

#include "hub/model/ProgramModules.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>

namespace hub {

namespace {
const QString kInputFolder = QStringLiteral("/dev/input");
const QString kInputByIdFolder = QStringLiteral("/dev/input/by-id");
} // namespace

std::unique_ptr<JoystickReader> LoadJoystickReader(QString *error)
{
    return std::unique_ptr<JoystickReader>(
        CreateFromModule<JoystickReader>(kJoystickModuleFile, kJoystickModuleEntry, error));
}

bool JoystickDevicePresent()
{
    // js* nodes in /dev/input are checked first and by-id names are the fallback; QDir::System is
    // needed because device nodes are not regular files.
    if (!QDir(kInputFolder).entryList({QStringLiteral("js*")}, QDir::System | QDir::Files).isEmpty())
        return true;
    return !QDir(kInputByIdFolder).entryList({QStringLiteral("*joystick*")}, QDir::System | QDir::Files).isEmpty();
}

InputDeviceWatcher::InputDeviceWatcher(QObject *parent)
    : QObject(parent)
    , m_watcher(new QFileSystemWatcher(this))
{
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        watchFolders();   // by-id may have come or gone
        emit Changed();
    });
    watchFolders();
}

void InputDeviceWatcher::watchFolders()
{
    // Only folders that exist and are not yet watched are added, so repeated calls add no
    // duplicates.
    for (const QString &folder : {kInputFolder, kInputByIdFolder})
        if (QFileInfo(folder).isDir() && !m_watcher->directories().contains(folder))
            m_watcher->addPath(folder);
}

} // namespace hub

#include "moc_JoystickModule.cpp"
