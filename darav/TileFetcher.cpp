#include "TileFetcher.h"
#include "TileCacheRules.h"
#include "TileImage.h"

#include "platform/SettingsFormat.h"

#include <QIODevice>
#include <QNetworkDiskCache>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

#include <memory>

namespace darav {
namespace {

bool webAddress(const QUrl &url)
{
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
           && !url.host().isEmpty();
}
} // namespace

TileSourceSettings StoredTileSourceSettings()
{
    // The program's own settings store (see platform::OpenSettingsStore), in
    // its format: an opening writes the changes the others hold.
    const std::unique_ptr<QSettings> opened =
        platform::OpenUserSettings(QStringLiteral("Cubelogic_Downloader"), QStringLiteral("Cubelogic_Downloader"));
    QSettings &store = *opened;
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
{
    m_session.SetMaxConnections(kConnections);
    if (!settings.cacheFolder.isEmpty()) {
        m_cache = new QNetworkDiskCache(this);
        m_cache->setCacheDirectory(settings.cacheFolder);
        m_cache->setMaximumCacheSize(settings.cacheBytes);
    }
}

TileFetcher::~TileFetcher()
{
    // No transfer may report into a half-destroyed fetcher.
    m_waiting.clear();
    for (const Underway &u : std::as_const(m_pending))
        delete u.transfer;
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

// Requests beyond the connections would wait inside the session, where
// their time-outs would run out before they were ever sent.
void TileFetcher::startWaiting()
{
    while (m_pending.size() < kConnections && !m_waiting.isEmpty())
        start(m_waiting.takeFirst());
}

void TileFetcher::start(const TileKey &key)
{
    const QUrl url(TileAddress(m_settings.tileTemplate, key));
    Underway u;
    u.serial = ++m_serial;
    const QNetworkCacheMetaData entry = m_cache ? m_cache->metaData(url) : QNetworkCacheMetaData();
    if (entry.isValid() && Fresh(entry, QDateTime::currentDateTimeUtc())) {
        m_pending.insert(key, u);
        // Heard from the event loop, as a tile from the server is.
        QMetaObject::invokeMethod(this, [this, key, serial = u.serial] { fromCache(key, serial); }, Qt::QueuedConnection);
        return;
    }
    fetch::Request request;
    request.url = url;
    request.userAgent = m_settings.userAgent.toUtf8();
    // The setting bounds the tile's whole time: a server that drips a byte
    // now and then would hold the connection for good under a time-out that
    // only counts the gaps between bytes. A reply that grows beyond any tile
    // is not one.
    request.limits = {kMaxTileBytes, m_settings.timeoutMs};
    request.maxRedirects = kMaxRedirects;
    // Never from https down to http.
    request.keepHttps = true;
    request.keepConnection = true;
    if (entry.isValid()) {
        // Stale: the server says whether the cached tile still holds.
        request.headers = Validators(entry);
        u.conditional = !request.headers.isEmpty();
    }
    u.transfer = m_session.Start(request, this);
    connect(u.transfer, &fetch::Transfer::HeadReceived, this, [this, key, serial = u.serial](const fetch::Head &head) {
        if (Underway *now = underway(key, serial))
            now->head = head;
    });
    connect(u.transfer, &fetch::Transfer::DataReceived, this, [this, key, serial = u.serial](const QByteArray &block) {
        if (Underway *now = underway(key, serial))
            now->body += block;
    });
    connect(u.transfer, &fetch::Transfer::Finished, this,
            [this, key, serial = u.serial](const fetch::Result &result) { finished(key, serial, result); });
    m_pending.insert(key, u);
}

void TileFetcher::KeepOnly(const QList<TileKey> &wanted)
{
    m_waiting.removeIf([&](const TileKey &key) { return !wanted.contains(key); });
    const QList<TileKey> pending = m_pending.keys();
    for (const TileKey &key : pending)
        if (!wanted.contains(key))
            delete m_pending.take(key).transfer;   // its connection closes with it
    startWaiting();
}

TileFetcher::Underway *TileFetcher::underway(const TileKey &key, quint64 serial)
{
    // None when dropped meanwhile, or asked for anew.
    const auto it = m_pending.find(key);
    return it != m_pending.end() && it->serial == serial ? &*it : nullptr;
}

void TileFetcher::fromCache(const TileKey &key, quint64 serial)
{
    if (!underway(key, serial))
        return;
    m_pending.remove(key);
    startWaiting();
    const QUrl url(TileAddress(m_settings.tileTemplate, key));
    deliver(key, url, DecodeTile(cached(url)));
}

void TileFetcher::finished(const TileKey &key, quint64 serial, const fetch::Result &result)
{
    if (!underway(key, serial))
        return;
    const Underway u = m_pending.take(key);
    const QUrl url = u.transfer->Asked().url;
    u.transfer->deleteLater();
    startWaiting();

    QImage image;
    if (result.Ok()) {
        image = DecodeTile(u.body);
        if (!image.isNull())
            store(url, u.head, u.body);
    } else if (result.Complete() && result.status == 304 && u.conditional && m_cache) {
        // The cached tile answers this once; a no-store in the 304 drops it.
        image = DecodeTile(cached(url));
        if (!image.isNull()) {
            const QNetworkCacheMetaData refreshed =
                RefreshedEntry(m_cache->metaData(url), u.head, QDateTime::currentDateTimeUtc());
            if (refreshed.isValid())
                m_cache->updateMetaData(refreshed);
            else
                m_cache->remove(url);
        }
    }
    deliver(key, url, image);
}

QByteArray TileFetcher::cached(const QUrl &url) const
{
    if (!m_cache)
        return QByteArray();
    const std::unique_ptr<QIODevice> data(m_cache->data(url));
    return data ? data->read(kMaxTileBytes) : QByteArray();
}

void TileFetcher::store(const QUrl &url, const fetch::Head &head, const QByteArray &body)
{
    if (!m_cache)
        return;
    const QNetworkCacheMetaData entry = CacheEntry(url, head, QDateTime::currentDateTimeUtc());
    QIODevice *device = entry.isValid() ? m_cache->prepare(entry) : nullptr;
    if (!device) {
        m_cache->remove(url);   // an older copy must not answer for it
        return;
    }
    device->write(body);
    m_cache->insert(device);
}

void TileFetcher::deliver(const TileKey &key, const QUrl &url, const QImage &image)
{
    if (image.isNull()) {
        // Nothing that failed may answer the next look from the cache.
        if (m_cache)
            m_cache->remove(url);
        emit TileFailed(key);
        return;
    }
    emit TileReady(key, image);
}

} // namespace darav

#include "moc_TileFetcher.cpp"
