#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class QSettings;
class QWidget;

// Stored window settings: one section per window ("Setup" for the main
// window, "Debug" for the hub...), kept with QSettings in the user's
// configuration folder (~/.config/Cubelogic_Downloader/Cubelogic_Downloader.conf
// unless XDG_CONFIG_HOME or QSettings::setPath say otherwise).
namespace platform {

// The program's settings store, opened afresh. Every opening in the process
// shares the same contents; the changes reach the file at the latest when
// the opening goes, or at SaveSettings(). A write that fails leaves the old
// file whole (see SettingsFormat.h).
std::unique_ptr<QSettings> OpenSettingsStore();

// Writes what changed in the settings; false with the system's reason when
// the file could not be written. The changes are kept for the next try.
bool SaveSettings(QString *why = nullptr);

// The file the program's settings are kept in.
QString SettingsFilePath();

// At the program's start: reads the settings, and when they could not be
// read, or cannot be saved, says so with the system's reason.
void TellSettingsFaultAtStart(QWidget *owner = nullptr);

// The last save of the program's run: a failure is said once, naming the
// file and the reason, and the old file stays as it was.
void SaveSettingsAtEnd(QWidget *owner = nullptr);

class TFormStorage {
public:
    explicit TFormStorage(const QString &section);
    ~TFormStorage();

    const QString &Section() const { return m_section; }

    QVariant Value(const QString &key, const QVariant &def = QVariant()) const;
    void SetValue(const QString &key, const QVariant &value);
    bool Contains(const QString &key) const;
    void Remove(const QString &key);

    QString ReadString(const QString &key, const QString &def = QString()) const;
    int ReadInteger(const QString &key, int def = 0) const;
    bool ReadBool(const QString &key, bool def = false) const;
    double ReadFloat(const QString &key, double def = 0) const;
    void WriteString(const QString &key, const QString &v) { SetValue(key, v); }
    void WriteInteger(const QString &key, int v) { SetValue(key, v); }
    void WriteBool(const QString &key, bool v) { SetValue(key, v); }
    void WriteFloat(const QString &key, double v) { SetValue(key, v); }

    // Window position and size (not the visibility).
    void SavePlacement(const QWidget *w);
    void RestorePlacement(QWidget *w) const;
    // A tool window's placement: a stored size keeps to the share of the
    // screen that leaves the window it works over in view (KeepToolWithinShare).
    void RestoreToolPlacement(QWidget *w) const;

    // Writes the changes now; false when the file could not be written
    // (the changes stay, for the next write).
    bool Flush();

    // A window writes back only what it read: the section of `window` takes
    // no write until the window has first been shown, so a window never
    // shown leaves its section as it was, byte for byte.
    void BelongTo(QWidget *window);

private:
    QString key(const QString &k) const { return m_section + '/' + k; }
    bool mayWrite() const { return !m_windowShown || *m_windowShown; }
    QString m_section;
    std::unique_ptr<QSettings> m_store;
    std::shared_ptr<bool> m_windowShown;   // null: not tied to a window
};

} // namespace platform
