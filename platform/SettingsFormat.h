#pragma once

#include <QSettings>
#include <QString>

#include <memory>

// The settings file's format: Qt's own INI text, byte for byte, but written
// the way every file of the program is. Qt's writer keeps the text in a
// buffer and, in Qt 6.4, renames the new file into place even when writing
// that buffer failed: on a full disk the old file is replaced by a cut one.
// Here the text reaches the disk (written, flushed, synced) before the file
// may take the old one's place; when it cannot, sync() ends with
// QSettings::AccessError and the old file stays whole.
namespace platform {

// Registered on first use; the file keeps its name (".conf") and its place.
QSettings::Format SettingsFileFormat();

// The system's reason the last write of the settings file `file` failed
// ("No space left on device"), or why it was not let write; empty after one
// that did not fail. Each file keeps its own.
QString SettingsWriteError(const QString &file);

// Why a read of `file` was refused ("The file could not be read:
// Input/output error"); empty when none was. A failed read holds for the
// whole run: the file is never written over, whatever a later read finds
// (Qt reads the file again before it writes when another writer changed
// it, and would then write this run's values over that writer's). A sync
// then fails and leaves the file as it is.
QString SettingsReadError(const QString &file);

// The user's settings file of `organization` and `application`, where
// QSettings keeps it (XDG_CONFIG_HOME, or QSettings::setPath), found
// without opening any file.
QString UserSettingsFile(const QString &organization, const QString &application);

// The user's settings of `organization` and `application`, in
// SettingsFileFormat(), kept in UserSettingsFile(). A path that is there but
// is no regular file (a folder, a FIFO, a device) is never opened: Qt opens
// the file before the format sees it, and waits on a FIFO for a writer. The
// settings are then kept in an empty file of their own, never written. Such
// a path, or a file that cannot be opened for reading, counts as a read
// that failed (SettingsReadError).
std::unique_ptr<QSettings> OpenUserSettings(const QString &organization, const QString &application);
// The same for a settings file named by its path.
std::unique_ptr<QSettings> OpenSettingsFile(const QString &file);

// What stands in the way of the settings in `file`, in words, for the user:
// why they could not be read (and so will not be saved), or why the file
// cannot be written; empty when neither is the case.
QString SettingsFileFault(const QString &file);

// Writes the changes `store` shares; false with the system's reason when
// they could not be written. QSettings keeps the first error it met for
// good: `store` should be a fresh opening.
bool SyncSettings(QSettings &store, QString *why = nullptr);

} // namespace platform
