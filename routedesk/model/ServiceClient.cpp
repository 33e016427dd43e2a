#include "ServiceClient.h"

#include "common/fetch/FetchPolicy.h"
#include "platform/Cp1252.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>

#include <utility>

namespace routedesk {
namespace {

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
        if (!url.isValid() || !isWebScheme(url)) {
            end(ErrorReply(0, QStringLiteral("no service address set")));
            return;
        }
        // A redirect would carry the secret in the query to another address.
        m_manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        QNetworkRequest request(url);
        m_guard.Begin({m_replyLimit, kRequestDeadlineMs});
        if (postBody) {
            request.setHeader(QNetworkRequest::ContentTypeHeader,
                              QByteArrayLiteral("application/x-www-form-urlencoded"));
            m_reply = m_manager.post(request, *postBody);
        } else {
            m_reply = m_manager.get(request);
        }
        // The body is read as it arrives, within the limits of every fetch.
        m_guard.Watch(m_reply);
        connect(m_reply, &QNetworkReply::readyRead, this, [this] { read(); });
        connect(m_reply, &QNetworkReply::finished, this, [this] { finished(); });
    }

private:
    void read()
    {
        while (m_reply && m_reply->bytesAvailable() > 0) {
            const QByteArray block = m_reply->read(64 * 1024);
            if (block.isEmpty() || !m_guard.Take(block.size()))
                return;
            m_body += block;
        }
    }

    void finished()
    {
        read();
        m_guard.End();
        QNetworkReply *reply = std::exchange(m_reply, nullptr);
        reply->disconnect(this);
        reply->deleteLater();
        end(replyText(*reply));
    }

    QString replyText(QNetworkReply &reply) const
    {
        if (m_guard.Stopped() != fetch::Stop::None)
            return ErrorReply(0, fetch::StopText(m_guard.Stopped()));
        const QVariant statusAttr = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const int status = statusAttr.toInt();
        if (!statusAttr.isValid())
            return ErrorReply(0, networkFailure(reply.error()));
        if (status < 200 || status > 299)
            return ErrorReply(status);
        if (reply.error() != QNetworkReply::NoError)
            return ErrorReply(0, networkFailure(reply.error()));
        return ReplyText(m_body, reply.rawHeader("Content-Type"));
    }

    // The handler hears the reply from the event loop, outside the reply's
    // own signal: it may end the owner, and this request with it.
    void end(const QString &text)
    {
        QMetaObject::invokeMethod(this, [this, text] {
            deleteLater();
            const ReplyHandler done = std::exchange(m_done, nullptr);
            if (done && (m_owner || !m_owned))
                done(text);
        }, Qt::QueuedConnection);
    }

    void stop()
    {
        m_guard.End();
        if (QNetworkReply *reply = std::exchange(m_reply, nullptr)) {
            reply->disconnect(this);
            reply->abort();
            reply->deleteLater();
        }
    }

    void drop()
    {
        m_done = nullptr;
        stop();
        deleteLater();
    }

    QPointer<QObject> m_owner;
    bool m_owned;
    qint64 m_replyLimit;
    ReplyHandler m_done;
    QNetworkAccessManager m_manager;
    QNetworkReply *m_reply = nullptr;
    fetch::Guard m_guard;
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
