// The online map's cache rules: whatever header fields a tile server sends,
// read as the fetcher reads them to store, refresh and ask again for a tile.
//
// Input: header lines ("Name: value"), CR LF or LF apart.
//
// Checks: an answer with no-store makes no entry; an entry keeps no field of
// the connection; the validators asked with are the server's own values.

#include "FuzzSupport.h"

#include "TileCacheRules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    fetch::Head head;
    head.status = 200;
    for (const QByteArray &line : text.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            head.fields.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    const QUrl url(QStringLiteral("http://tiles.example/1/2/3.png"));
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    const QNetworkCacheMetaData entry = darav::CacheEntry(url, head, now);
    for (const QByteArray &directive : head.Field("Cache-Control").split(','))
        if (directive.split('=').first().trimmed().toLower() == "no-store")
            FUZZ_CHECK(!entry.isValid());
    if (!entry.isValid())
        return 0;
    for (const auto &[name, value] : entry.rawHeaders())
        FUZZ_CHECK(name.compare("Transfer-Encoding", Qt::CaseInsensitive) != 0
                   && name.compare("Connection", Qt::CaseInsensitive) != 0);
    (void)darav::Fresh(entry, now.addSecs(3600));
    for (const auto &[name, value] : darav::Validators(entry))
        FUZZ_CHECK(value == head.Field(name == "If-None-Match" ? QByteArrayView("ETag") : QByteArrayView("Last-Modified")));
    const QNetworkCacheMetaData refreshed = darav::RefreshedEntry(entry, head, now.addSecs(60));
    FUZZ_CHECK(refreshed.url() == url);
    (void)darav::Fresh(refreshed, now);
    return 0;
}
