/*
 * Turns the headers of a tile answer into disk-cache entries and judges whether a stored entry may
 * answer alone. CacheEntry builds an entry from a 200 answer, and RefreshedEntry merges a 304
 * answer's fields into the stored entry. Both drop connection-bound fields and set expiry and last
 * change through setDates. Fresh reads those dates back. Validators turns a stale entry's ETag and
 * Last-Modified into conditional request fields.
 */
#include "TileCacheRules.h"

#include <QLocale>
#include <QTimeZone>

#include <optional>

namespace darav {
namespace {

// Fields that belong to one connection or that the stored, decoded body no
// longer matches.
bool keptField(const QByteArray &name)
{
    // Names are lowered before the lookup, so every entry here must be written in lower case or it
    // never matches.
    static const QByteArrayList dropped{"connection", "keep-alive", "proxy-authenticate", "proxy-authorization", "te",
                                        "trailers", "transfer-encoding", "upgrade", "set-cookie", "content-encoding",
                                        "content-length"};
    return !dropped.contains(name.toLower());
}

QByteArray field(const QNetworkCacheMetaData::RawHeaderList &fields, QByteArrayView name)
{
    // The first field with a matching name wins, with case ignored. An absent field gives an empty
    // value, which callers treat like no field at all.
    for (const auto &[key, value] : fields)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return QByteArray();
}

// An HTTP date in any of its three forms (RFC 1123, RFC 850, asctime), in
// UTC; invalid for anything else. Read here: Qt's own reader of these dates
// reads past the end of some malformed ones.
QDateTime httpDate(const QByteArray &raw)
{
    const QByteArray text = raw.simplified();
    // Texts over 64 characters, or with any byte outside printable ASCII, are refused before the
    // locale parser sees them.
    if (text.isEmpty() || text.size() > 64)
        return QDateTime();
    for (const char c : text)
        if (c < ' ' || c > '~')
            return QDateTime();
    const QString s = QString::fromLatin1(text);
    const QLocale c = QLocale::c();
    // The forms are tried in order, and the first that parses wins.
    for (const char *format : {"ddd, dd MMM yyyy HH:mm:ss 'GMT'", "dddd, dd-MMM-yy HH:mm:ss 'GMT'",
                               "ddd MMM d HH:mm:ss yyyy"}) {
        QDateTime at = c.toDateTime(s, QLatin1String(format));
        if (!at.isValid())
            continue;
        // Example: a year read as 1905 becomes 2005, while 1994 stays as it is.
        if (at.date().year() < 1970)   // a two-digit year of RFC 850
            at = at.addYears(100);
        // The parsed fields are taken as UTC as they stand, not converted, since the text is in
        // GMT.
        return QDateTime(at.date(), at.time(), QTimeZone::utc());
    }
    return QDateTime();
}

// A directive of Cache-Control: its value (empty when it has none), or none.
std::optional<QByteArray> directive(const QByteArray &cacheControl, QByteArrayView name)
{
    // Names compare without case and the first match wins. Quotes are stripped from the value, so
    // max-age="60" gives 60.
    for (const QByteArray &part : cacheControl.split(',')) {
        const QByteArray p = part.trimmed();
        const qsizetype eq = p.indexOf('=');
        const QByteArray key = (eq < 0 ? p : p.left(eq)).trimmed();
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return eq < 0 ? QByteArray() : p.mid(eq + 1).trimmed().replace('"', QByteArray());
    }
    return std::nullopt;
}

// The entry's lifetime and last change, from its fields.
void setDates(QNetworkCacheMetaData &entry, const QDateTime &now)
{
    const QNetworkCacheMetaData::RawHeaderList fields = entry.rawHeaders();
    const QByteArray cacheControl = field(fields, "Cache-Control");
    bool ok = false;
    // A missing directive gives an empty value, whose conversion fails, so Expires is used
    // instead; an unreadable Expires leaves no valid expiry. Example: max-age=300 at 12:00:00
    // expires at 12:05:00.
    const qint64 maxAge = directive(cacheControl, "max-age").value_or(QByteArray()).toLongLong(&ok);
    if (ok)
        entry.setExpirationDate(now.addSecs(maxAge));
    else
        entry.setExpirationDate(httpDate(field(fields, "Expires")));
    entry.setLastModified(httpDate(field(fields, "Last-Modified")));
}

} // namespace

QNetworkCacheMetaData CacheEntry(const QUrl &url, const fetch::Head &head, const QDateTime &now)
{
    // no-store has no value, so only its presence is tested.
    if (directive(head.Field("Cache-Control"), "no-store"))
        return QNetworkCacheMetaData();
    QNetworkCacheMetaData entry;
    entry.setUrl(url);
    QNetworkCacheMetaData::RawHeaderList fields;
    for (const auto &[name, value] : head.fields)
        if (keptField(name))
            fields.append({name, value});
    entry.setRawHeaders(fields);
    entry.setSaveToDisk(true);
    setDates(entry, now);
    return entry;
}

QNetworkCacheMetaData RefreshedEntry(const QNetworkCacheMetaData &stored, const fetch::Head &head,
                                     const QDateTime &now)
{
    if (directive(head.Field("Cache-Control"), "no-store"))
        return QNetworkCacheMetaData();
    // A 304 field replaces every stored field of that name. The stored Content-Type stays, as it
    // describes the stored body.
    QNetworkCacheMetaData entry = stored;
    QNetworkCacheMetaData::RawHeaderList fields = stored.rawHeaders();
    for (const auto &given : head.fields) {
        const QByteArray &name = given.first;
        if (!keptField(name) || name.compare("Content-Type", Qt::CaseInsensitive) == 0)
            continue;
        fields.removeIf([&](const auto &f) { return f.first.compare(name, Qt::CaseInsensitive) == 0; });
        fields.append(given);
    }
    entry.setRawHeaders(fields);
    // Dates are worked out again from the merged fields, so a new max-age in the 304 counts from
    // now.
    setDates(entry, now);
    return entry;
}

bool Fresh(const QNetworkCacheMetaData &entry, const QDateTime &now)
{
    const QNetworkCacheMetaData::RawHeaderList fields = entry.rawHeaders();
    const QByteArray cacheControl = field(fields, "Cache-Control");
    // Either directive makes every stored entry stale, so each use asks the server under its
    // validators.
    if (directive(cacheControl, "no-cache") || directive(cacheControl, "must-revalidate"))
        return false;
    if (entry.expirationDate().isValid())
        return now < entry.expirationDate();   // max-age=0: stale at once
    // No lifetime given: a tenth of the time the tile had not changed when
    // it was sent.
    const QDateTime sent = httpDate(field(fields, "Date"));
    if (!sent.isValid() || !entry.lastModified().isValid())
        return false;
    // Age is the larger of the time since Date and the Age field; an absent Age gives 0. Example:
    // Last-Modified ten days before Date gives 864000 / 10 = 86400 s, one day of freshness.
    const qint64 age = qMax(sent.secsTo(now), field(fields, "Age").toLongLong());
    return entry.lastModified().secsTo(sent) / 10 > age;
}

fetch::HeaderFields Validators(const QNetworkCacheMetaData &entry)
{
    fetch::HeaderFields out;
    const QNetworkCacheMetaData::RawHeaderList fields = entry.rawHeaders();
    // The ETag is sent back unchanged, quotes included.
    if (const QByteArray etag = field(fields, "ETag"); !etag.isEmpty())
        out.append({QByteArrayLiteral("If-None-Match"), etag});
    if (const QByteArray changed = field(fields, "Last-Modified"); !changed.isEmpty())
        out.append({QByteArrayLiteral("If-Modified-Since"), changed});
    return out;
}

} // namespace darav
