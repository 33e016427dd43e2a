#include "PasswordStore.h"

#include "common/keychain/KeychainJob.h"

namespace online {

KeychainStore::KeychainStore(QString service)
    : m_service(std::move(service))
{
}

namespace {
// A keychain that does not answer within this time counts as none.
constexpr int kKeychainDeadlineMs = 5000;
} // namespace

std::optional<QString> KeychainStore::Read(const QString &key)
{
    QKeychain::ReadPasswordJob job(m_service);
    job.setKey(key);
    if (keychain::RunJob(job, kKeychainDeadlineMs) != QKeychain::NoError)
        return std::nullopt;
    return job.textData();
}

bool KeychainStore::Write(const QString &key, const QString &value)
{
    QKeychain::WritePasswordJob job(m_service);
    job.setKey(key);
    job.setTextData(value);
    if (keychain::RunJob(job, kKeychainDeadlineMs) != QKeychain::NoError)
        return false;
    // Written is not enough: only a value that reads back counts as kept.
    return Read(key) == value;
}

bool KeychainStore::Available()
{
    // A missing entry is an answer; no backend or a locked store is not.
    QKeychain::ReadPasswordJob job(m_service);
    job.setKey(QStringLiteral("availability-probe"));
    const QKeychain::Error e = keychain::RunJob(job, kKeychainDeadlineMs);
    return e == QKeychain::NoError || e == QKeychain::EntryNotFound;
}

QString LoadPassword(PasswordStore &store, const QString &key, const ClearValueAccess &settings)
{
    const bool available = store.Available();
    if (settings.contains && settings.contains()) {
        const QString clear = settings.read();
        if (available && store.Write(key, clear) && settings.remove)
            settings.remove();
        return clear;
    }
    if (!available)
        return QString();
    return store.Read(key).value_or(QString());
}

} // namespace online
