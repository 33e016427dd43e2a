#pragma once

#include "common/fetch/Transfer.h"

#include <QDateTime>
#include <QNetworkCacheMetaData>
#include <QUrl>

// How the tiles' disk cache keeps to the server's cache headers, as a
// browser's private cache does: a fresh tile comes from the cache, a stale
// one with a validator is asked for again under that validator, and a 304
// answer brings the cached one back with its new lifetime.
namespace darav {

// The entry for a 200 answer's `head` received at `now`; invalid when the
// answer may not be stored (Cache-Control: no-store).
QNetworkCacheMetaData CacheEntry(const QUrl &url, const fetch::Head &head, const QDateTime &now);

// The entry `stored` with the fields of a 304 answer's `head` taken over;
// invalid when that answer forbids storing (Cache-Control: no-store).
QNetworkCacheMetaData RefreshedEntry(const QNetworkCacheMetaData &stored, const fetch::Head &head,
                                     const QDateTime &now);

// The stored entry may answer without asking the server: its expiry lies
// ahead; without one, a tenth of its age at the time it was stored since
// Last-Modified has not passed yet. Never with no-cache or must-revalidate.
bool Fresh(const QNetworkCacheMetaData &entry, const QDateTime &now);

// If-None-Match and If-Modified-Since for a stale entry; none without validators.
fetch::HeaderFields Validators(const QNetworkCacheMetaData &entry);

} // namespace darav
