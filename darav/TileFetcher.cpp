#include "TileFetcher.h"
#include "TileImage.h"

#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace darav {
namespace {
constexpr char kKeyProperty[] = "darav.tile";

bool webAddress(const QUrl &url)
{
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
           && !url.host().isEmpty();
}
} // namespace

TileSourceSettings StoredTileSourceSettings()
{
    // The program's own settings store (see platform::OpenSettingsStore).
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Cubelogic_Downloader"),
                    QStringLiteral("Cubelogic_Downloader"));
    store.beginGroup(QLatin1String(kSettingsSection));
    TileSourceSettings s;
    s.tileTemplate = store.value(QStringLiteral("TileAddress"), QString::fromUtf8(kDefaultTileTemplate)).toString();
    s.attribution = store.value(QStringLiteral("Attribution"), QString::fromUtf8(kDefaultAttribution)).toString();
    bool ok = false;
    const int timeout = store.value(QStringLiteral("TileTimeoutMs"), s.timeoutMs).toInt(&ok);
    if (ok && timeout >= 500 && timeout <= 120000)
        s.timeoutMs = timeout;
    s.cacheFolder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/tiles");
    s.userAgent = QStringLiteral("Cubelogic_Downloader/%1 (ground-station map)").arg(QStringLiteral(DARAV_PROGRAM_VERSION));
    return s;
}

TileFetcher::TileFetcher(const TileSourceSettings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_network(new QNetworkAccessManager(this))
{
    if (!settings.cacheFolder.isEmpty()) {
        m_cache = new QNetworkDiskCache(this);
        m_cache->setCacheDirectory(settings.cacheFolder);
        m_cache->setMaximumCacheSize(settings.cacheBytes);
        m_network->setCache(m_cache);
    }
    connect(m_network, &QNetworkAccessManager::finished, this, &TileFetcher::finished);
}

TileFetcher::~TileFetcher()
{
    // Replies go with the manager; none may report into a half-destroyed fetcher.
    disconnect(m_network, nullptr, this, nullptr);
    m_waiting.clear();
    for (QNetworkReply *r : std::as_const(m_pending))
        r->abort();
}

void TileFetcher::Fetch(const TileKey &key)
{
    if (Pending(key))
        return;
    if (!webAddress(QUrl(TileAddress(m_settings.tileTemplate, key)))) {
        emit TileFailed(key);
        return;
    }
    m_waiting.append(key);
    startWaiting();
}

// Requests beyond the manager's connections would wait inside it, where
// their time-outs would run out before they were ever sent.
void TileFetcher::startWaiting()
{
    while (m_pending.size() < kConnections && !m_waiting.isEmpty())
        start(m_waiting.takeFirst());
}

void TileFetcher::start(const TileKey &key)
{
    QNetworkRequest request(QUrl(TileAddress(m_settings.tileTemplate, key)));
    request.setHeader(QNetworkRequest::UserAgentHeader, m_settings.userAgent);
    // Fresh cached tiles come from the cache, stale ones are checked again:
    // the server's cache headers decide.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferNetwork);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = m_network->get(request);
    reply->setProperty(kKeyProperty, QVariant::fromValue(QList<int>{key.z, key.x, key.y}));
    // The setting bounds the tile's whole time: a server that drips a byte
    // now and then would hold the connection for good under a time-out that
    // only counts the gaps between bytes. The abort closes the connection,
    // and the next tile waiting takes its place.
    QTimer::singleShot(m_settings.timeoutMs, reply, [reply] { reply->abort(); });
    // A reply that grows beyond any tile is not one.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kMaxTileBytes)
            reply->abort();
    });
    m_pending.insert(key, reply);
}

void TileFetcher::KeepOnly(const QList<TileKey> &wanted)
{
    m_waiting.removeIf([&](const TileKey &key) { return !wanted.contains(key); });
    const QList<TileKey> pending = m_pending.keys();
    for (const TileKey &key : pending)
        if (!wanted.contains(key))
            m_pending.take(key)->abort();
    startWaiting();
}

void TileFetcher::finished(QNetworkReply *reply)
{
    reply->deleteLater();
    const QList<int> k = reply->property(kKeyProperty).value<QList<int>>();
    if (k.size() != 3)
        return;
    const TileKey key{k[0], k[1], k[2]};
    // Aborted because no longer wanted: nothing to report.
    if (m_pending.value(key) != reply)
        return;
    m_pending.remove(key);
    startWaiting();

    QImage image;
    if (reply->error() == QNetworkReply::NoError)
        image = DecodeTile(reply->read(kMaxTileBytes));
    if (image.isNull()) {
        // Nothing that failed may answer the next look from the cache.
        if (m_cache)
            m_cache->remove(reply->url());
        emit TileFailed(key);
        return;
    }
    emit TileReady(key, image);
}

} // namespace darav
