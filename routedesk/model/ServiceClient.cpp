#include "ServiceClient.h"

#include "platform/Cp1252.h"
#include "platform/Delay.h"

#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>

#include <memory>

namespace routedesk {
namespace {

// How long one step of the wait for a reply lasts.
constexpr int kWaitStepMs = 20;

bool isWebScheme(const QUrl &url)
{
    const QString s = url.scheme().toLower();
    return s == QLatin1String("http") || s == QLatin1String("https");
}

QString encoded(const QString &value)
{
    return QString::fromLatin1(value.toUtf8().toPercentEncoding());
}

QString networkFailure(QNetworkReply::NetworkError e)
{
    switch (e) {
    case QNetworkReply::ConnectionRefusedError: return QStringLiteral("connection refused");
    case QNetworkReply::HostNotFoundError: return QStringLiteral("host not found");
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: return QStringLiteral("no answer");
    case QNetworkReply::RemoteHostClosedError: return QStringLiteral("connection closed by the server");
    case QNetworkReply::SslHandshakeFailedError: return QStringLiteral("secure connection failed");
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::ProtocolFailure: return QStringLiteral("broken reply");
    default: return QStringLiteral("network error %1").arg(int(e));
    }
}

// Runs one request to its end on this thread; events go on meanwhile.
QString run(const QUrl &url, const QByteArray *postBody, qint64 replyLimit)
{
    if (!url.isValid() || !isWebScheme(url))
        return ErrorReply(0, QStringLiteral("no service address set"));
    QNetworkAccessManager manager;
    // A redirect would carry the secret in the query to another address.
    manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    QNetworkRequest request(url);
    request.setTransferTimeout(platform::ScaledMs(kRequestTimeoutMs));
    std::unique_ptr<QNetworkReply> reply;
    if (postBody) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        reply.reset(manager.post(request, *postBody));
    } else {
        reply.reset(manager.get(request));
    }
    // The body is counted as it arrives: an announced or received size over
    // the limit ends the request before the memory goes.
    bool tooLarge = false;
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(),
                     [&tooLarge, replyLimit, r = reply.get()](qint64 received, qint64 total) {
                         if (!tooLarge && (received > replyLimit || total > replyLimit)) {
                             tooLarge = true;
                             r->abort();
                         }
                     });
    const QDeadlineTimer deadline(platform::ScaledMs(kRequestDeadlineMs));
    bool late = false;
    while (!reply->isFinished()) {
        if (platform::Terminating()) {
            reply->abort();
        } else if (deadline.hasExpired()) {
            late = true;
            reply->abort();
        }
        if (reply->isFinished())
            break;
        platform::Delay(kWaitStepMs);
    }
    if (tooLarge)
        return ErrorReply(0, QStringLiteral("reply too large"));
    if (late)
        return ErrorReply(0, QStringLiteral("no complete answer in time"));
    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttr.toInt();
    if (!statusAttr.isValid())
        return ErrorReply(0, networkFailure(reply->error()));
    if (status < 200 || status > 299)
        return ErrorReply(status);
    if (reply->error() != QNetworkReply::NoError)
        return ErrorReply(0, networkFailure(reply->error()));
    const QByteArray body = reply->readAll();
    if (body.size() > replyLimit)
        return ErrorReply(0, QStringLiteral("reply too large"));
    return ReplyText(body, reply->rawHeader("Content-Type"));
}

} // namespace

QUrl RequestUrl(const ServiceAddresses &addresses, const QString &script, const QString &user,
                const QString &key, const QString &id)
{
    QString text = addresses.ServiceScriptAddress + QStringLiteral("/Routedesk/") + script + QStringLiteral("?user=")
        + encoded(user) + QStringLiteral("&key=") + encoded(key);
    if (!id.isNull())
        text += QStringLiteral("&id=") + encoded(id);
    const QUrl url(text, QUrl::StrictMode);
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
    QString text = QStringLiteral("# ERROR") + QString::number(status);
    if (!what.isEmpty())
        text += QStringLiteral(": ") + what;
    return text;
}

QString ReplyText(const QByteArray &body, const QByteArray &contentType)
{
    QByteArray charset;
    for (const QByteArray &part : contentType.split(';')) {
        const QByteArray p = part.trimmed();
        if (p.toLower().startsWith("charset="))
            charset = p.mid(8).trimmed().replace('"', QByteArray()).toLower();
    }
    if (charset.isEmpty() || charset == "windows-1252" || charset == "cp1252" || charset == "iso-8859-1"
        || charset == "latin1")
        return platform::FromCp1252(body);
    QStringDecoder decode(charset.constData());
    if (!decode.isValid())
        return platform::FromCp1252(body);
    return decode(body);
}

QString HttpGet(const QUrl &url, qint64 replyLimit) { return run(url, nullptr, replyLimit); }

QString HttpPostForm(const QUrl &url, const QByteArray &body, qint64 replyLimit)
{
    return run(url, &body, replyLimit);
}

AddressKind CheckServiceAddress(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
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
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0;
}

} // namespace routedesk
