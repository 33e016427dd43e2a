#pragma once

#include "HttpRules.h"

#include "common/fetch/FetchPolicy.h"
#include "common/fetch/Transfer.h"

#include <QNetworkProxy>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

class QIODevice;

// One HTTP client of the online versions window, on the fetch layer. A
// fetch runs beside the event loop and says its end through Done: nothing
// waits for it, so a modal window shown meanwhile (the hub's show) does not
// hold it. The document is handed to the receive stream that a receiver of
// DocBegin sets (connected directly: the client writes to it right after
// the signal); a document with no stream to take it fails. Every fetch is
// held to Limits: error pages and redirect bodies are read and dropped
// within them.
namespace online {

class HttpClient : public QObject {
    Q_OBJECT
public:
    explicit HttpClient(QObject *parent = nullptr);
    ~HttpClient() override;

    QUrl URL;   // the address of the running or last fetch
    // Basic authentication, sent only to the scheme, host and port of
    // AuthOrigin (never on a redirect elsewhere) and only with a user name.
    QString Username, Password;
    QUrl AuthOrigin;
    // The proxy (NoProxy: direct; the application's proxy for DefaultProxy).
    // Only its host, port, kind and credentials count.
    void SetProxy(const QNetworkProxy &proxy);

    // Filled at the start of each document.
    QString DocName;          // safe file name of the document
    QString ContentType;
    qint64 ContentLength = 0;
    int StatusCode = 0;
    QUrl FinalUrl;
    QIODevice *RcvdStream = nullptr;    // set by a receiver of DocBegin; not owned
    // Why the last fetch failed ("no answer", "reply too large", the network's
    // or the stream's error); empty when only its HTTP status failed it.
    QString ErrorText;

    // Starts fetching `url` by `rules`; Done follows, never from within
    // this call. False while a fetch runs: that fetch and every field stay
    // as they are.
    bool Get(const QUrl &url, const FetchRules &rules);
    // Ends a running fetch at once: Done(false) comes from within.
    void Abort();
    // Ends a running fetch with `why` as its ErrorText: Done(false) comes
    // from within.
    void Fail(const QString &why);
    bool Busy() const { return m_transfer != nullptr; }

signals:
    // A document begins (its fields are filled), `length` more bytes of it
    // went to RcvdStream, it ended.
    void DocBegin();
    void DocData(qint64 length);
    void DocEnd();
    // The fetch is over: `ok` when the document arrived whole with a 2xx status.
    void Done(bool ok);

private:
    void headReceived(const fetch::Head &head);
    void dataReceived(const QByteArray &block);
    void finished(const fetch::Result &result);
    void release();
    fetch::Session m_session;
    fetch::Proxy m_proxy;
    std::unique_ptr<fetch::Transfer> m_transfer;
    bool m_begun = false;
};

} // namespace online
