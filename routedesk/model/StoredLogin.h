#pragma once

#include "ServiceClient.h"

#include <QString>

#include <optional>

// What the library keeps between calls: the user ID, the auto-open choice
// and the service addresses in its own settings file, the secret only in the
// user's keychain (never in the settings file, never in the clear).
namespace routedesk {

class SecretStore {
public:
    virtual ~SecretStore() = default;
    // nullopt: nothing stored or the store is unavailable.
    virtual std::optional<QString> Read() = 0;
    // False when the store could not keep it.
    virtual bool Write(const QString &secret) = 0;
};

// The desktop keychain (Secret Service) through qtkeychain.
class KeychainSecretStore : public SecretStore {
public:
    std::optional<QString> Read() override;
    bool Write(const QString &secret) override;
};

// The store in use: the keychain unless a test set another.
SecretStore &Secrets();
void SetSecretStoreForTests(SecretStore *store);

struct StoredLogin {
    QString userId;
    QString secret;
    bool autoOpen = true;
};

// Restores the login. Without a keychain the secret of an earlier call in
// this session is used (it was kept in memory only).
StoredLogin LoadLogin();
// Stores the login: user ID and auto-open in the settings, the secret in the
// keychain, or for this session in memory when there is none.
void SaveLogin(const StoredLogin &login);

// The addresses from the settings (empty when not set).
ServiceAddresses LoadAddresses();

// The settings file of the library: "Skyvane-Tool/Routedesk" in the user's
// configuration folder.
inline constexpr const char *kSettingsOrganization = "Skyvane-Tool";
inline constexpr const char *kSettingsApplication = "Routedesk";

} // namespace routedesk
