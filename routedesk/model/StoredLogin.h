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

// The desktop keychain (Secret Service) through qtkeychain. A secret the
// keychain cannot keep stays in this process's memory, for the later calls
// of the library (never on disk).
class KeychainSecretStore : public SecretStore {
public:
    std::optional<QString> Read() override;
    bool Write(const QString &secret) override;
};

struct StoredLogin {
    QString userId;
    QString secret;
    bool autoOpen = true;
};

// Restores the login: user ID and auto-open from the settings, the secret
// from `secrets`.
StoredLogin LoadLogin(SecretStore &secrets);
// Stores the login: user ID and auto-open in the settings, the secret in
// `secrets`. False with the reason when the settings could not be written.
bool SaveLogin(const StoredLogin &login, SecretStore &secrets, QString *why = nullptr);

// The addresses from the settings (empty when not set).
ServiceAddresses LoadAddresses();
// Stores both addresses in the settings; false with the reason when they
// could not be written.
bool SaveAddresses(const ServiceAddresses &addresses, QString *why = nullptr);

// The settings file of the library: "Skyvane-Tool/Routedesk" in the user's
// configuration folder.
inline constexpr const char *kSettingsOrganization = "Skyvane-Tool";
inline constexpr const char *kSettingsApplication = "Routedesk";

} // namespace routedesk
