#pragma once

#include "TileMath.h"

#include "common/fetch/Transfer.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

class QNetworkDiskCache;

namespace darav {

// Where tiles come from and how the map asks for them.
struct TileSourceSettings {
    QString tileTemplate;      // http(s) address with {z}, {x} and {y}
    QString attribution;       // shown in a corner of the map
    QString cacheFolder;       // the disk cache; none: no cache
    QString userAgent;
    int timeoutMs = 15000;     // a tile whose whole transfer takes longer counts as failed
    qint64 cacheBytes = 100ll * 1024 * 1024;
};

// The settings the program keeps (section "OnlineMap" of its settings store),
// with their defaults.
TileSourceSettings StoredTileSourceSettings();
inline constexpr const char *kSettingsSection = "OnlineMap";
inline constexpr const char *kDefaultTileTemplate = "https://tile.openstreetmap.org/{z}/{x}/{y}.png";
inline constexpr const char *kDefaultAttribution = "\u00A9 OpenStreetMap contributors";

// Fetches single tiles over HTTP(S) on the fetch layer, one request per tile
// at a time, through a disk cache that keeps to the server's cache headers
// (TileCacheRules.h). It fetches only what it is asked for: no prefetch, no
// retry of its own. At most kConnections requests are under way, the others
// wait their turn here: a tile's time-out counts from its start, and a tile
// past it frees its place (and closes its connection) for the next.
class TileFetcher : public QObject {
    Q_OBJECT
public:
    // As many connections as a browser opens to one server at once.
    static constexpr int kConnections = 6;
    // Redirects followed for one tile.
    static constexpr int kMaxRedirects = 5;

    explicit TileFetcher(const TileSourceSettings &settings, QObject *parent = nullptr);
    ~TileFetcher() override;

    // Asks for the tile unless it is asked for already. A template that is
    // not an http or https address fetches nothing (the tile fails).
    void Fetch(const TileKey &key);
    // Drops requests for tiles that are no longer wanted.
    void KeepOnly(const QList<TileKey> &wanted);
    // Under way or waiting its turn.
    bool Pending(const TileKey &key) const { return m_pending.contains(key) || m_waiting.contains(key); }
    int PendingCount() const { return int(m_pending.size() + m_waiting.size()); }
    QNetworkDiskCache *Cache() const { return m_cache; }
    const TileSourceSettings &Settings() const { return m_settings; }

signals:
    void TileReady(const darav::TileKey &key, const QImage &image);
    // Failed, timed out or not a picture; nothing of it is kept in the cache.
    void TileFailed(const darav::TileKey &key);

private:
    // A tile under way: from the server, or from the cache on the next turn
    // of the event loop (no transfer).
    struct Underway {
        quint64 serial = 0;
        fetch::Transfer *transfer = nullptr;
        bool conditional = false;   // asked under the cached tile's validators
        fetch::Head head;
        QByteArray body;
    };
    Underway *underway(const TileKey &key, quint64 serial);
    void startWaiting();
    void start(const TileKey &key);
    void finished(const TileKey &key, quint64 serial, const fetch::Result &result);
    void fromCache(const TileKey &key, quint64 serial);
    // The tile's body as the cache holds it; empty when none.
    QByteArray cached(const QUrl &url) const;
    void store(const QUrl &url, const fetch::Head &head, const QByteArray &body);
    void deliver(const TileKey &key, const QUrl &url, const QImage &image);

    TileSourceSettings m_settings;
    fetch::Session m_session;
    QNetworkDiskCache *m_cache = nullptr;
    QHash<TileKey, Underway> m_pending;   // under way
    QList<TileKey> m_waiting;            // in the order asked for
    quint64 m_serial = 0;
};

} // namespace darav
