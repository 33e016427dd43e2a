#pragma once

#include "VersionList.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace online {

// The online versions window's stored settings (section "Update"); the
// passwords come from the keychain.
struct UpdateSettings {
    bool checkForUpdates = true, showUpdateInfo = true;
    QString username, password, proxyHost, proxyPort, proxyUser, proxyPassword;
};

// What the online versions window shows and the hub's version checks read,
// built or not: the version list and firmware notices the last check saved
// (read at start), each new download, and the stored settings once the main
// window's first show restored them. The window follows it from its build on.
class OnlineVersions : public QObject {
    Q_OBJECT
public:
    QStringList VersionList;
    bool VersionListRead = false;   // a saved list was there at start
    QStringList FirmwareNoticeList;
    NewestVersions NewestVersion{};

    // The stored settings as last restored (none before).
    const std::optional<UpdateSettings> &Settings() const { return m_settings; }
    void Restore(const UpdateSettings &settings)
    {
        m_settings = settings;
        m_checkForUpdates = settings.checkForUpdates;
        m_showUpdateInfo = settings.showUpdateInfo;
        emit Restored();
    }
    // The two boxes: on until restored, then as restored or ticked since.
    bool CheckForUpdates() const { return m_checkForUpdates; }
    bool ShowUpdateInfo() const { return m_showUpdateInfo; }
    void SetCheckForUpdates(bool on) { m_checkForUpdates = on; }
    void SetShowUpdateInfo(bool on) { m_showUpdateInfo = on; }

signals:
    void Restored();

private:
    std::optional<UpdateSettings> m_settings;
    bool m_checkForUpdates = true;
    bool m_showUpdateInfo = true;
};

} // namespace online
