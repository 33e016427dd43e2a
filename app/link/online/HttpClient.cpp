#include "HttpClient.h"

#include "HttpRules.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace online {

namespace {
constexpr qsizetype kReadBlock = 1 << 20;
}

HttpClient::HttpClient(QObject *parent)
    : QObject(parent), m_manager(std::make_unique<QNetworkAccessManager>())
{
    m_manager->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    m_manager->setAutoDeleteReplies(false);
    m_buffer.resize(kReadBlock);
}

HttpClient::~HttpClient()
{
    // Nobody hears of a fetch that ends with its client.
    release();
}

void HttpClient::SetProxy(const QNetworkProxy &proxy)
{
    m_manager->setProxy(proxy);
}

bool HttpClient::Get()
{
    if (m_reply)
        return false;
    m_hops = 0;
    StatusCode = 0;
    request(URL);
    return true;
}

void HttpClient::Abort()
{
    if (!m_reply)
        return;
    release();
    if (m_begun)
        emit DocEnd();
    emit Done(false);
}

void HttpClient::release()
{
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    if (!reply)
        return;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void HttpClient::request(const QUrl &url)
{
    QNetworkRequest request(url);
    PrepareRequest(request);
    if (!Username.isEmpty() && SameOrigin(url, AuthOrigin))
        request.setRawHeader("Authorization", "Basic " + (Username + ':' + Password).toUtf8().toBase64());
    m_hopUrl = url;
    m_begun = false;
    QNetworkReply *reply = m_manager->get(request);
    m_reply = reply;
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] { pump(); });
    connect(reply, &QNetworkReply::readyRead, this, [this] { pump(); });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finished(reply); });
    // An address the manager refuses may end the reply before we listen.
    if (reply->isFinished())
        QMetaObject::invokeMethod(this, [this, reply] { finished(reply); }, Qt::QueuedConnection);
}

void HttpClient::pump()
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    if (!m_begun) {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid())
            return;
        StatusCode = status.toInt();
        if (StatusCode < 200 || StatusCode > 299)
            return;    // error pages and redirects are not saved
        m_begun = true;
        FinalUrl = m_hopUrl;
        ContentType = reply->header(QNetworkRequest::ContentTypeHeader).toString();
        ContentLength = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        DocName = SafeDocumentName(DispositionFileName(reply->rawHeader("Content-Disposition")), m_hopUrl);
        RcvdStream = nullptr;
        emit DocBegin();
        if (reply != m_reply)
            return;    // aborted by a receiver
    }
    // Read in large blocks into one buffer: no allocation per block.
    qint64 received = 0;
    for (;;) {
        const qint64 n = reply->read(m_buffer.data(), m_buffer.size());
        if (n <= 0)
            break;
        if (RcvdStream && RcvdStream->write(m_buffer.constData(), n) != n) {
            reply->abort();    // disk full or the like: the fetch fails
            return;
        }
        received += n;
    }
    if (received > 0)
        emit DocData(received);
}

void HttpClient::finished(QNetworkReply *reply)
{
    if (reply != m_reply)
        return;
    pump();
    if (reply != m_reply)
        return;
    StatusCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool ok = m_begun && reply->error() == QNetworkReply::NoError;
    QUrl redirect;
    if (!m_begun && StatusCode >= 300 && StatusCode <= 399 && m_hops < kMaxRedirects) {
        const QUrl location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        if (location.isValid()) {
            const QUrl target = m_hopUrl.resolved(location);
            const QString scheme = target.scheme().toLower();
            if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
                redirect = target;
        }
    }
    m_reply = nullptr;
    reply->disconnect(this);
    reply->deleteLater();
    if (!redirect.isEmpty()) {
        ++m_hops;
        request(redirect);
        return;
    }
    if (m_begun)
        emit DocEnd();
    emit Done(ok);
}

} // namespace online
