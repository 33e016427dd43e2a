#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>

class QObject;

// Requests to the Route-Desk service. A request runs beside the event loop
// and hands its reply to a handler: nothing waits for it, so a modal window
// shown meanwhile does not hold it.
namespace routedesk {

// The service's addresses, settings without built-in values.
struct ServiceAddresses {
    QString ServiceScriptAddress;   // script host, scripts under "/Routedesk/"
    QString ServiceWebAddress;      // web site: dashboard, profile, editor pages
};

// ServiceScriptAddress + "/Routedesk/" + script + "?user=...&key=..." [+ "&id=..."].
// The values are percent-encoded, so a value cannot add keys of its own.
// Invalid when the script address is not an http or https address.
QUrl RequestUrl(const ServiceAddresses &addresses, const QString &script, const QString &user,
                const QString &key, const QString &id = QString());

// A page of the web site: ServiceWebAddress + path. Invalid unless the result
// stays on the web site's scheme, host and port (a path from the service
// cannot send the browser elsewhere).
QUrl WebPageUrl(const ServiceAddresses &addresses, const QString &path);

// The reply text of a failed request: "# ERROR" + the HTTP status, or
// "# ERROR0: " + what went wrong when there was no HTTP answer. Never holds
// the request's address (its query carries the secret).
QString ErrorReply(int status, const QString &what = QString());

// The body of a 2xx reply as text: by the charset that the reply names,
// Windows-1252 when it names none.
QString ReplyText(const QByteArray &body, const QByteArray &contentType);

// The largest reply body taken: a list or a short answer, and a WPL file.
// A larger one ends the request with "# ERROR0: reply too large".
inline constexpr qint64 kListReplyLimit = 4 * 1024 * 1024;
inline constexpr qint64 kFileReplyLimit = 16 * 1024 * 1024;

// Hears a request's end: the reply's text, or the error reply.
using ReplyHandler = std::function<void(const QString &reply)>;

// GET of `url`; `done` hears the reply from the event loop, never from
// within this call. The request is `owner`'s: when the owner goes first, the
// request ends and `done` hears nothing.
void HttpGet(QObject *owner, const QUrl &url, qint64 replyLimit, ReplyHandler done);
// POST of an urlencoded form body, heard as HttpGet.
void HttpPostForm(QObject *owner, const QUrl &url, const QByteArray &body, qint64 replyLimit, ReplyHandler done);

// A request that receives nothing for fetch::kNoByteTimeoutMs fails ("no
// answer"); one not finished after this long fails ("no complete answer in
// time"), however steadily its bytes trickle in (both times the fetch time
// scale).
inline constexpr int kRequestDeadlineMs = 60000;

// What a typed service address is: an https address with a host; an http
// address (usable, but the secret then travels readable); or none at all.
enum class AddressKind { Secure, Plain, Invalid };
AddressKind CheckServiceAddress(const QString &address);
// Both addresses are usable.
bool AddressesSet(const ServiceAddresses &addresses);

// The request's query carries the secret: only an https address keeps it
// from being read on the way.
bool SecretTravelsInClear(const QUrl &url);

} // namespace routedesk
