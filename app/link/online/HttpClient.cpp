#include "HttpClient.h"

#include "HttpRules.h"

#include "platform/Delay.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace online {

namespace {
// How often a fetch looks at the program's terminating mark.
constexpr int kTerminatingPollMs = 100;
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
    Abort();
}

void HttpClient::SetProxy(const QNetworkProxy &proxy)
{
    m_manager->setProxy(proxy);
}

void HttpClient::Abort()
{
    m_aborted = true;
    if (m_reply)
        m_reply->abort();
}

bool HttpClient::Get()
{
    if (m_reply)
        return false;
    m_aborted = false;
    StatusCode = 0;
    QUrl url = URL;
    for (int hop = 0; hop <= kMaxRedirects; ++hop) {
        QUrl next;
        const bool ok = fetchOnce(url, next);
        if (ok || next.isEmpty() || m_aborted)
            return ok;
        url = next;
    }
    return false;
}

bool HttpClient::fetchOnce(const QUrl &url, QUrl &redirect)
{
    QNetworkRequest request(url);
    PrepareRequest(request);
    if (!Username.isEmpty() && SameOrigin(url, AuthOrigin))
        request.setRawHeader("Authorization", "Basic " + (Username + ':' + Password).toUtf8().toBase64());
    QNetworkReply *reply = m_manager->get(request);
    m_reply = reply;
    bool begun = false;
    bool done = false;
    const auto status = [reply] { return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(); };
    const auto pump = [&] {
        if (!begun) {
            if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
                return;
            StatusCode = status();
            if (StatusCode < 200 || StatusCode > 299)
                return;    // error pages and redirects are not saved
            begun = true;
            FinalUrl = url;
            ContentType = reply->header(QNetworkRequest::ContentTypeHeader).toString();
            ContentLength = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
            DocName = SafeDocumentName(DispositionFileName(reply->rawHeader("Content-Disposition")), url);
            RcvdStream = nullptr;
            emit DocBegin();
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
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, pump);
    connect(reply, &QNetworkReply::readyRead, this, pump);
    connect(reply, &QNetworkReply::finished, this, [&done] { done = true; });
    QTimer poll;
    poll.start(kTerminatingPollMs);
    while (!done) {
        if (platform::Terminating() || m_aborted)
            reply->abort();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents();
    }
    pump();
    StatusCode = status();
    const bool ok = begun && reply->error() == QNetworkReply::NoError && !m_aborted;
    if (begun)
        emit DocEnd();
    if (!begun && StatusCode >= 300 && StatusCode <= 399 && !m_aborted) {
        const QUrl location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        if (location.isValid()) {
            const QUrl target = url.resolved(location);
            const QString scheme = target.scheme().toLower();
            if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
                redirect = target;
        }
    }
    m_reply = nullptr;
    reply->disconnect(this);
    reply->deleteLater();
    return ok;
}

} // namespace online
