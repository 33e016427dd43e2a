/*
 * Builds the service's request and web page addresses, checks typed addresses, decodes reply
 * bodies and runs GET and POST requests. HttpGet and HttpPostForm go through run, which creates a
 * ServiceRequest that deletes itself. The request starts a fetch::Transfer, gathers the head's
 * content type and the body blocks, and on Finished turns the result into the reply text or an
 * ErrorReply. The handler is called only from a queued call; when the owner is destroyed first,
 * the transfer is aborted and the handler is dropped unheard.
 */
#include "ServiceClient.h"

#include "common/fetch/Transfer.h"
#include "platform/Cp1252.h"

#include <QPointer>
#include <QStringDecoder>

#include <utility>

namespace routedesk {
namespace {

// What the service has always been sent as the client's name.
const QByteArray kServiceUserAgent = QByteArrayLiteral("Mozilla/5.0");

bool isWebScheme(const QUrl &url)
{
    const QString s = url.scheme().toLower();
    return s == QLatin1String("http") || s == QLatin1String("https");
}

QString encoded(const QString &value)
{
    // The value's UTF-8 bytes are percent-encoded, so a "&" or "=" inside it becomes %26 or %3D,
    // and the ASCII result converts with fromLatin1 without loss.
    return QString::fromLatin1(value.toUtf8().toPercentEncoding());
}

// One request on this thread: it says its end to its handler through a
// queued call, and ends unheard with its owner.
class ServiceRequest : public QObject {
public:
    ServiceRequest(QObject *owner, qint64 replyLimit, ReplyHandler done)
        : m_owner(owner), m_owned(owner != nullptr), m_replyLimit(replyLimit), m_done(std::move(done))
    {
        if (owner)
            connect(owner, &QObject::destroyed, this, [this] { drop(); });
    }
    ~ServiceRequest() override { stop(); }

    void Start(const QUrl &url, const QByteArray *postBody)
    {
        // An unusable address also ends through end, so even this failure reaches the handler from
        // the event loop and never from within Start.
        if (!url.isValid() || !isWebScheme(url)) {
            end(ErrorReply(0, QStringLiteral("no service address set")));
            return;
        }
        fetch::Request request;
        request.url = url;
        request.limits = {m_replyLimit, kRequestDeadlineMs};
        // A redirect would carry the secret in the query to another
        // address: the redirect is the answer.
        request.maxRedirects = 0;
        request.userAgent = kServiceUserAgent;
        if (postBody) {
            request.method = QByteArrayLiteral("POST");
            request.body = *postBody;
            request.contentType = QByteArrayLiteral("application/x-www-form-urlencoded");
        }
        m_transfer = m_session.Start(request, this);
        connect(m_transfer, &fetch::Transfer::HeadReceived, this,
                [this](const fetch::Head &head) { m_contentType = head.contentType; });
        connect(m_transfer, &fetch::Transfer::DataReceived, this, [this](const QByteArray &block) { m_body += block; });
        connect(m_transfer, &fetch::Transfer::Finished, this, [this](const fetch::Result &result) {
            // Cleared before end, so that stop in the destructor does not abort a transfer that
            // has already finished.
            m_transfer = nullptr;
            end(replyText(result));
        });
    }

private:
    QString replyText(const fetch::Result &result) const
    {
        // No complete answer (no bytes, deadline passed, reply too large, network failure) gives
        // status 0 with the fetch's own error text.
        if (!result.Complete())
            return ErrorReply(0, result.error);
        // A status outside 200 to 299 gives only the status, e.g. "# ERROR404"; the body is
        // discarded.
        if (result.status < 200 || result.status > 299)
            return ErrorReply(result.status);
        return ReplyText(m_body, m_contentType);
    }

    // The handler hears the reply from the event loop, outside the
    // transfer's own signal: it may end the owner, and this request with it.
    void end(const QString &text)
    {
        QMetaObject::invokeMethod(this, [this, text] {
            // Deletion is scheduled first, so the request goes once control returns to the event
            // loop whatever the handler does; the exchange makes the handler run at most once.
            deleteLater();
            const ReplyHandler done = std::exchange(m_done, nullptr);
            // A null m_owner while m_owned is set means the owner was destroyed, and the handler
            // stays silent.
            if (done && (m_owner || !m_owned))
                done(text);
        }, Qt::QueuedConnection);
    }

    void stop()
    {
        // The pointer is exchanged before Abort, so a second stop, from drop and then from the
        // destructor, finds nothing to abort.
        if (fetch::Transfer *transfer = std::exchange(m_transfer, nullptr))
            transfer->Abort();
    }

    void drop()
    {
        // The handler is cleared first, so nothing reaches it even if an end is already queued.
        m_done = nullptr;
        stop();
        deleteLater();
    }

    QPointer<QObject> m_owner;
    bool m_owned;
    qint64 m_replyLimit;
    ReplyHandler m_done;
    fetch::Session m_session;
    fetch::Transfer *m_transfer = nullptr;
    QByteArray m_contentType;
    QByteArray m_body;
};

void run(QObject *owner, const QUrl &url, const QByteArray *postBody, qint64 replyLimit, ReplyHandler done)
{
    auto *request = new ServiceRequest(owner, replyLimit, std::move(done));
    request->Start(url, postBody);
}

} // namespace

QUrl RequestUrl(const ServiceAddresses &addresses, const QString &script, const QString &user,
                const QString &key, const QString &id)
{
    // For example, script "get_fields.php" with user "a b" gives "<script
    // address>/Routedesk/get_fields.php?user=a%20b&key=..." followed by the encoded key.
    QString text = addresses.ServiceScriptAddress + QStringLiteral("/Routedesk/") + script + QStringLiteral("?user=")
        + encoded(user) + QStringLiteral("&key=") + encoded(key);
    // Only a null id leaves the key out; an empty but non-null id adds "&id=".
    if (!id.isNull())
        text += QStringLiteral("&id=") + encoded(id);
    const QUrl url(text, QUrl::StrictMode);
    // An empty or relative script address builds a URL with no host and yields an empty QUrl,
    // which Start then answers with "no service address set".
    if (!url.isValid() || !isWebScheme(url) || url.host().isEmpty())
        return QUrl();
    return url;
}

QUrl WebPageUrl(const ServiceAddresses &addresses, const QString &path)
{
    const QUrl site(addresses.ServiceWebAddress, QUrl::StrictMode);
    const QUrl page(addresses.ServiceWebAddress + path, QUrl::StrictMode);
    if (!site.isValid() || !page.isValid() || !isWebScheme(site) || site.host().isEmpty())
        return QUrl();
    if (page.scheme() != site.scheme() || page.host() != site.host() || page.port() != site.port()
        || !page.userInfo().isEmpty())
        return QUrl();
    return page;
}

QString ErrorReply(int status, const QString &what)
{
    // ErrorReply(404) gives "# ERROR404"; ErrorReply(0, "no answer") gives "# ERROR0: no answer".
    QString text = QStringLiteral("# ERROR") + QString::number(status);
    if (!what.isEmpty())
        text += QStringLiteral(": ") + what;
    return text;
}

QString ReplyText(const QByteArray &body, const QByteArray &contentType)
{
    QByteArray charset;
    // The last charset parameter wins, with its quotes removed and lowercased: "text/html;
    // charset=\"UTF-8\"" gives "utf-8".
    for (const QByteArray &part : contentType.split(';')) {
        const QByteArray p = part.trimmed();
        if (p.toLower().startsWith("charset="))
            charset = p.mid(8).trimmed().replace('"', QByteArray()).toLower();
    }
    if (charset.isEmpty() || charset == "windows-1252" || charset == "cp1252" || charset == "iso-8859-1"
        || charset == "latin1")
        return platform::FromCp1252(body);
    QStringDecoder decode(charset.constData());
    // A charset name that QStringDecoder does not know also falls back to Windows-1252, rather
    // than failing the reply.
    if (!decode.isValid())
        return platform::FromCp1252(body);
    return decode(body);
}

void HttpGet(QObject *owner, const QUrl &url, qint64 replyLimit, ReplyHandler done)
{
    run(owner, url, nullptr, replyLimit, std::move(done));
}

void HttpPostForm(QObject *owner, const QUrl &url, const QByteArray &body, qint64 replyLimit, ReplyHandler done)
{
    run(owner, url, &body, replyLimit, std::move(done));
}

AddressKind CheckServiceAddress(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    // A query or fragment in the base would swallow the "/Routedesk/..." path and the parameters
    // that RequestUrl appends, so such an address is Invalid.
    if (!url.isValid() || !isWebScheme(url) || url.host().isEmpty() || !url.userInfo().isEmpty()
        || url.hasQuery() || url.hasFragment())
        return AddressKind::Invalid;
    return SecretTravelsInClear(url) ? AddressKind::Plain : AddressKind::Secure;
}

bool AddressesSet(const ServiceAddresses &addresses)
{
    return CheckServiceAddress(addresses.ServiceScriptAddress) != AddressKind::Invalid
        && CheckServiceAddress(addresses.ServiceWebAddress) != AddressKind::Invalid;
}

bool SecretTravelsInClear(const QUrl &url)
{
    // Any scheme other than https, compared without regard to letter case, counts as clear; http
    // is the only other scheme that gets this far.
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0;
}

} // namespace routedesk
