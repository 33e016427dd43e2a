/*
 * Keeps the login and the service addresses between calls. User ID, auto-open and both addresses
 * go to the library's settings file through a QSettings opened for each call; the secret goes to
 * the keychain through KeychainSecretStore. When the keychain rejects a write, the secret is kept
 * in process memory, and Read returns it ahead of the keychain until a later write succeeds.
 */
#include "StoredLogin.h"

#include "common/keychain/KeychainJob.h"

#include "platform/SettingsFormat.h"

#include <memory>

#include <QSettings>

namespace routedesk {
namespace {

// The secret of this process when the keychain cannot keep it.
QString g_memorySecret;
// Separate from the string, so that a remembered empty secret is not mistaken for none remembered.
bool g_haveMemorySecret = false;

constexpr const char *kKeychainService = "Skyvane-Tool Routedesk";
constexpr const char *kKeychainKey = "Secret";
// A keychain that does not answer within this time counts as none.
constexpr int kKeychainWaitMs = 10000;

constexpr const char *kUserIdKey = "EUserID.Text";
constexpr const char *kAutoOpenKey = "ChkAutoOpen.Checked";
constexpr const char *kScriptAddressKey = "ServiceScriptAddress";
constexpr const char *kWebAddressKey = "ServiceWebAddress";

std::unique_ptr<QSettings> settings()
{
    // Written whole or not at all, as the program's own settings.
    return platform::OpenUserSettings(QLatin1String(kSettingsOrganization), QLatin1String(kSettingsApplication));
}

// Runs a job on the library's one entry.
QKeychain::Error runJob(QKeychain::Job &job)
{
    job.setKey(QLatin1String(kKeychainKey));
    return keychain::RunJob(job, kKeychainWaitMs);
}

} // namespace

std::optional<QString> KeychainSecretStore::Read()
{
    // Memory comes first: after a failed write the keychain may still hold an older secret, and
    // the last one given must win.
    if (g_haveMemorySecret)
        return g_memorySecret;
    QKeychain::ReadPasswordJob job{QLatin1String(kKeychainService)};
    // A timeout or keychain error gives no secret, and LoadLogin then starts with an empty one.
    if (runJob(job) != QKeychain::NoError)
        return std::nullopt;
    return job.textData();
}

bool KeychainSecretStore::Write(const QString &secret)
{
    QKeychain::WritePasswordJob job{QLatin1String(kKeychainService)};
    job.setTextData(secret);
    if (runJob(job) == QKeychain::NoError) {
        // Once the keychain holds the secret, the memory copy is dropped, so Read asks the
        // keychain again.
        g_haveMemorySecret = false;
        g_memorySecret.clear();
        return true;
    }
    g_haveMemorySecret = true;
    g_memorySecret = secret;
    return false;
}

StoredLogin LoadLogin(SecretStore &secrets)
{
    StoredLogin login;
    const std::unique_ptr<QSettings> opened = settings();
    QSettings &s = *opened;
    login.userId = s.value(QLatin1String(kUserIdKey)).toString();
    // Auto-open is true when it was never saved.
    login.autoOpen = s.value(QLatin1String(kAutoOpenKey), true).toBool();
    login.secret = secrets.Read().value_or(QString());
    return login;
}

bool SaveLogin(const StoredLogin &login, SecretStore &secrets, QString *why)
{
    const std::unique_ptr<QSettings> opened = settings();
    QSettings &s = *opened;
    s.setValue(QLatin1String(kUserIdKey), login.userId);
    s.setValue(QLatin1String(kAutoOpenKey), login.autoOpen);
    // The settings are synced before the secret is written, and the returned result reflects only
    // the settings.
    const bool saved = platform::SyncSettings(s, why);
    secrets.Write(login.secret);
    return saved;
}

ServiceAddresses LoadAddresses()
{
    const std::unique_ptr<QSettings> opened = settings();
    QSettings &s = *opened;
    // Addresses are trimmed on load as well as on save, so blanks around an address in the file
    // never reach RequestUrl.
    return {s.value(QLatin1String(kScriptAddressKey)).toString().trimmed(),
            s.value(QLatin1String(kWebAddressKey)).toString().trimmed()};
}

bool SaveAddresses(const ServiceAddresses &addresses, QString *why)
{
    const std::unique_ptr<QSettings> opened = settings();
    QSettings &s = *opened;
    s.setValue(QLatin1String(kScriptAddressKey), addresses.ServiceScriptAddress.trimmed());
    s.setValue(QLatin1String(kWebAddressKey), addresses.ServiceWebAddress.trimmed());
    return platform::SyncSettings(s, why);
}

} // namespace routedesk
