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

bool HttpClient::Get(const QUrl &url, const fetch::Limits &limits)
{
    if (m_reply)
        return false;
    URL = url;
    m_hops = 0;
    StatusCode = 0;
    ErrorText.clear();
    m_guard.Begin(limits);
    request(URL);
    return true;
}

void HttpClient::Abort()
{
    Fail(QStringLiteral("aborted"));
}

void HttpClient::Fail(const QString &why)
{
    if (!m_reply)
        return;
    ErrorText = why;
    release();
    if (m_begun)
        emit DocEnd();
    emit Done(false);
}

void HttpClient::release()
{
    m_guard.End();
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
    m_guard.Watch(reply);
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
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return;
    StatusCode = status.toInt();
    const bool document = StatusCode >= 200 && StatusCode <= 299;
    if (document && !m_begun) {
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
    if (!reply->isOpen())
        return;    // aborted: nothing more to read
    // Read in large blocks into one buffer: no allocation per block. Error
    // pages and redirect bodies are read and dropped, within the same limits.
    qint64 received = 0;
    for (;;) {
        const qint64 n = reply->read(m_buffer.data(), m_buffer.size());
        if (n <= 0)
            break;
        if (!m_guard.Take(n))
            return;    // past the size limit: the reply ended from within
        if (document && !RcvdStream) {
            Fail(QStringLiteral("no place to save the document"));
            return;
        }
        if (document && RcvdStream->write(m_buffer.constData(), n) != n) {
            Fail(QStringLiteral("cannot write the file: ") + RcvdStream->errorString());
            return;
        }
        received += n;
    }
    if (document && received > 0)
        emit DocData(received);
}

void HttpClient::finished(QNetworkReply *reply)
{
    if (reply != m_reply)
        return;
    pump();
    if (reply != m_reply)
        return;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    StatusCode = status.toInt();
    const fetch::Stop stopped = m_guard.Stopped();
    bool ok = m_begun && reply->error() == QNetworkReply::NoError && stopped == fetch::Stop::None;
    if (ok && !RcvdStream) {
        ok = false;    // even an empty document needs its place
        ErrorText = QStringLiteral("no place to save the document");
    }
    QUrl redirect;
    if (!m_begun && stopped == fetch::Stop::None && StatusCode >= 300 && StatusCode <= 399 && m_hops < kMaxRedirects) {
        const QUrl location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        if (location.isValid()) {
            const QUrl target = m_hopUrl.resolved(location);
            const QString scheme = target.scheme().toLower();
            if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
                redirect = target;
        }
    }
    if (!ok) {
        if (stopped != fetch::Stop::None)
            ErrorText = fetch::StopText(stopped);
        else if (!status.isValid() || (m_begun && reply->error() != QNetworkReply::NoError))
            ErrorText = reply->errorString();
    }
    m_reply = nullptr;
    reply->disconnect(this);
    reply->deleteLater();
    if (!redirect.isEmpty()) {
        ++m_hops;
        request(redirect);
        return;
    }
    m_guard.End();
    if (m_begun)
        emit DocEnd();
    emit Done(ok);
}

} // namespace online
