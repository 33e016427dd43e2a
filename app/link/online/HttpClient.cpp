/*
 * Runs one fetch at a time on a fetch::Session. Get builds a Request from the rules, the stored
 * credentials and the proxy, then follows the transfer's head, data and finished signals. The
 * first 2xx head begins the document and fills its fields, and each data block goes to RcvdStream.
 * Either finished or Fail releases the transfer, then emits DocEnd if the document began, then
 * Done.
 */
#include "HttpClient.h"

#include "HttpRules.h"

#include <QIODevice>

namespace online {

namespace {

// DefaultProxy becomes the application's proxy. Only HTTP, caching HTTP and SOCKS5 carry over; any
// other kind, NoProxy included, gives a direct fetch.
fetch::Proxy proxyOf(const QNetworkProxy &asked)
{
    const QNetworkProxy proxy = asked.type() == QNetworkProxy::DefaultProxy ? QNetworkProxy::applicationProxy() : asked;
    switch (proxy.type()) {
    case QNetworkProxy::HttpProxy:
    case QNetworkProxy::HttpCachingProxy:
    case QNetworkProxy::Socks5Proxy:
        return {proxy.hostName(), proxy.port(), proxy.type() == QNetworkProxy::Socks5Proxy, proxy.user(),
                proxy.password()};
    default:
        return {};   // direct
    }
}

} // namespace

HttpClient::HttpClient(QObject *parent)
    : QObject(parent)
{
}

HttpClient::~HttpClient()
{
    // Nobody hears of a fetch that ends with its client.
    release();
}

void HttpClient::SetProxy(const QNetworkProxy &proxy)
{
    m_proxy = proxyOf(proxy);
}

bool HttpClient::Get(const QUrl &url, const FetchRules &rules)
{
    if (m_transfer)
        return false;
    URL = url;
    StatusCode = 0;
    ErrorText.clear();
    m_begun = false;
    fetch::Request request;
    request.url = url;
    request.limits = rules.limits;
    request.keepHttps = rules.keepHttps;
    request.proxy = m_proxy;
    request.credentials = {Username, Password, AuthOrigin};
    // Adds the user agent, the Accept and no-cache headers and the redirect limit on top of the
    // fields set above.
    PrepareRequest(request);
    m_transfer.reset(m_session.Start(request));
    connect(m_transfer.get(), &fetch::Transfer::HeadReceived, this, &HttpClient::headReceived);
    connect(m_transfer.get(), &fetch::Transfer::DataReceived, this, &HttpClient::dataReceived);
    connect(m_transfer.get(), &fetch::Transfer::Finished, this, &HttpClient::finished);
    return true;
}

void HttpClient::Abort()
{
    Fail(QStringLiteral("aborted"));
}

void HttpClient::Fail(const QString &why)
{
    if (!m_transfer)
        return;
    ErrorText = why;
    release();
    // DocEnd only closes a DocBegin that was already sent.
    if (m_begun)
        emit DocEnd();
    emit Done(false);
}

void HttpClient::release()
{
    // Possibly from within the transfer's own signal: it goes at once, and
    // its object when the loop next turns.
    if (fetch::Transfer *transfer = m_transfer.release()) {
        transfer->disconnect(this);
        transfer->Abort();
        transfer->deleteLater();
    }
}

void HttpClient::headReceived(const fetch::Head &head)
{
    StatusCode = head.status;
    // StatusCode follows every head, but only the first 2xx head starts the document, so a later
    // head leaves its fields alone.
    if (m_begun || head.status < 200 || head.status > 299)
        return;    // a redirect or an error page: its body is dropped
    m_begun = true;
    FinalUrl = head.url;
    ContentType = QString::fromLatin1(head.contentType);
    ContentLength = qMax<qint64>(0, head.contentLength);
    DocName = SafeDocumentName(DispositionFileName(head.Field("Content-Disposition")), head.url);
    RcvdStream = nullptr;
    emit DocBegin();
}

void HttpClient::dataReceived(const QByteArray &block)
{
    if (!m_begun)
        return;
    // RcvdStream was reset just before DocBegin, so null here means no receiver set one.
    if (!RcvdStream) {
        Fail(QStringLiteral("no place to save the document"));
        return;
    }
    if (RcvdStream->write(block) != block.size()) {
        Fail(QStringLiteral("cannot write the file: ") + RcvdStream->errorString());
        return;
    }
    emit DocData(block.size());
}

void HttpClient::finished(const fetch::Result &result)
{
    StatusCode = result.status;
    bool ok = m_begun && result.Ok();
    if (ok && !RcvdStream) {
        ok = false;    // even an empty document needs its place
        ErrorText = QStringLiteral("no place to save the document");
    }
    // The transfer's error replaces ErrorText only for an incomplete result, so a whole fetch
    // failed by its status alone keeps ErrorText empty.
    if (!result.Complete())
        ErrorText = result.error;
    release();
    if (m_begun)
        emit DocEnd();
    emit Done(ok);
}

} // namespace online

#include "moc_HttpClient.cpp"
