#pragma once

#include <QSettings>
#include <QString>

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

// Why the last read of `file` was refused ("The file could not be read:
// Input/output error"); empty after a read that did not fail. A file
// refused is never written over: a sync then fails and leaves it as it is.
QString SettingsReadError(const QString &file);

// Writes the changes `store` shares; false with the system's reason when
// they could not be written. QSettings keeps the first error it met for
// good: `store` should be a fresh opening.
bool SyncSettings(QSettings &store, QString *why = nullptr);

} // namespace platform
