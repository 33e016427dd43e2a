#include "StoredLogin.h"

#include "platform/Delay.h"

#include <qt6keychain/keychain.h>

#include <QDeadlineTimer>
#include <QSettings>

namespace routedesk {
namespace {

SecretStore *g_testStore = nullptr;
// The secret of this session when the keychain cannot keep it.
QString g_sessionSecret;
bool g_haveSessionSecret = false;

constexpr const char *kKeychainService = "Skyvane-Tool Routedesk";
constexpr const char *kKeychainKey = "Secret";
// The keychain answers over D-Bus; a bus that never answers must not hang us.
constexpr int kKeychainWaitMs = 10000;
constexpr int kKeychainStepMs = 10;

constexpr const char *kUserIdKey = "EUserID.Text";
constexpr const char *kAutoOpenKey = "ChkAutoOpen.Checked";
constexpr const char *kScriptAddressKey = "ServiceScriptAddress";
constexpr const char *kWebAddressKey = "ServiceWebAddress";

QSettings settings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QLatin1String(kSettingsOrganization),
                     QLatin1String(kSettingsApplication));
}

// Runs a job to its end through short waits, never a nested event loop.
QKeychain::Error runJob(QKeychain::Job &job)
{
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(QLatin1String(kKeychainKey));
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &job, [&finished] { finished = true; });
    job.start();
    const QDeadlineTimer deadline(kKeychainWaitMs);
    while (!finished && !deadline.hasExpired() && !platform::Terminating())
        platform::Delay(kKeychainStepMs);
    return finished ? job.error() : QKeychain::OtherError;
}

} // namespace

std::optional<QString> KeychainSecretStore::Read()
{
    QKeychain::ReadPasswordJob job{QLatin1String(kKeychainService)};
    if (runJob(job) != QKeychain::NoError)
        return std::nullopt;
    return job.textData();
}

bool KeychainSecretStore::Write(const QString &secret)
{
    QKeychain::WritePasswordJob job{QLatin1String(kKeychainService)};
    job.setTextData(secret);
    return runJob(job) == QKeychain::NoError;
}

SecretStore &Secrets()
{
    static KeychainSecretStore keychain;
    return g_testStore ? *g_testStore : keychain;
}

void SetSecretStoreForTests(SecretStore *store)
{
    g_testStore = store;
    g_sessionSecret.clear();
    g_haveSessionSecret = false;
}

StoredLogin LoadLogin()
{
    StoredLogin login;
    QSettings s = settings();
    login.userId = s.value(QLatin1String(kUserIdKey)).toString();
    login.autoOpen = s.value(QLatin1String(kAutoOpenKey), true).toBool();
    if (g_haveSessionSecret)
        login.secret = g_sessionSecret;
    else
        login.secret = Secrets().Read().value_or(QString());
    return login;
}

void SaveLogin(const StoredLogin &login)
{
    QSettings s = settings();
    s.setValue(QLatin1String(kUserIdKey), login.userId);
    s.setValue(QLatin1String(kAutoOpenKey), login.autoOpen);
    s.sync();
    if (Secrets().Write(login.secret)) {
        g_haveSessionSecret = false;
        g_sessionSecret.clear();
    } else {
        g_haveSessionSecret = true;
        g_sessionSecret = login.secret;
    }
}

ServiceAddresses LoadAddresses()
{
    QSettings s = settings();
    return {s.value(QLatin1String(kScriptAddressKey)).toString().trimmed(),
            s.value(QLatin1String(kWebAddressKey)).toString().trimmed()};
}

} // namespace routedesk
