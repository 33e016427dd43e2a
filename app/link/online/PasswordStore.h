#pragma once

#include <QString>

#include <functional>
#include <optional>

// The two passwords of the online versions window live in the user's
// keychain, never in the settings file.
namespace online {

class PasswordStore {
public:
    virtual ~PasswordStore() = default;
    // nullopt: not stored or the store is unavailable.
    virtual std::optional<QString> Read(const QString &key) = 0;
    virtual bool Write(const QString &key, const QString &value) = 0;
    virtual bool Available() = 0;
};

// The desktop keychain (Secret Service), through qtkeychain.
class KeychainStore : public PasswordStore {
public:
    explicit KeychainStore(QString service = QStringLiteral("Cubelogic_Downloader"));
    std::optional<QString> Read(const QString &key) override;
    bool Write(const QString &key, const QString &value) override;
    bool Available() override;

private:
    QString m_service;
};

// Settings access for the move below.
struct ClearValueAccess {
    std::function<bool()> contains;
    std::function<QString()> read;
    std::function<void()> remove;
};

// The password `key`: a clear value left in the settings by an earlier
// version is moved into the store and removed once the store holds it; with
// no store it stays where it is (and is still used), nothing new is stored.
QString LoadPassword(PasswordStore &store, const QString &key, const ClearValueAccess &settings);

} // namespace online
