#pragma once

// Gives a test its own user folders the way Qt finds them: the settings in
// QSettings' user path and the user's data folder under XDG_DATA_HOME, both
// inside `root`. The process's own come back when the object goes.
#include <QByteArray>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QString>

class PrivateUserFolders {
public:
    explicit PrivateUserFolders(const QString &root)
        : m_hadData(qEnvironmentVariableIsSet("XDG_DATA_HOME"))
        , m_oldData(qgetenv("XDG_DATA_HOME"))
    {
        const QString config = QDir(root).filePath(QStringLiteral("config"));
        QDir().mkpath(config);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
        qputenv("XDG_DATA_HOME", QFile::encodeName(QDir(root).filePath(QStringLiteral("share"))));
    }
    ~PrivateUserFolders()
    {
        if (m_hadData)
            qputenv("XDG_DATA_HOME", m_oldData);
        else
            qunsetenv("XDG_DATA_HOME");
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
    }
    PrivateUserFolders(const PrivateUserFolders &) = delete;
    PrivateUserFolders &operator=(const PrivateUserFolders &) = delete;

    // The program's data folder in there, with a trailing '/' (not created).
    static QString DataFolder()
    {
        return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QLatin1Char('/');
    }

private:
    bool m_hadData;
    QByteArray m_oldData;
};
