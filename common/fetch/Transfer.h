#pragma once

#include "FetchPolicy.h"
#include "Head.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <utility>

// Every HTTP request of the program, on libcurl driven from this thread's
// event loop: no thread of ours, no nested loop. A transfer that ends, for
// whatever reason, is taken out of curl at once and its connection closed;
// the session's end takes every transfer with it without waiting.
namespace fetch {

// A proxy for every hop of a request. An empty host is a direct connection,
// whatever the environment's proxy variables say.
struct Proxy {
    QString host;
    quint16 port = 0;
    bool socks = false;   // SOCKS5 with names resolved by the proxy; else HTTP
    QString user, password;
};

// Basic authentication, sent only with a user name and only to the scheme,
// host and port of `origin`: never on a redirect elsewhere.
struct Credentials {
    QString user, password;
    QUrl origin;
};

struct Request {
    QUrl url;
    QByteArray method = QByteArrayLiteral("GET");   // GET or POST
    QByteArray body;          // POST only
    QByteArray contentType;   // POST only
    HeaderFields headers;     // sent on every hop
    // Both needed: the deadline over all hops; the size of every body,
    // counted decoded, and at most twice it on the wire (chunk framing).
    Limits limits;
    int maxRedirects = 0;     // 0: a redirect is the answer itself
    bool httpsOnly = false;   // else http and https; redirects included
    // Once a hop is https, so is every later one: a redirect to plain http
    // is refused. For what is run, flashed or shown as it came.
    bool keepHttps = false;
    QByteArray userAgent;
    Proxy proxy;
    Credentials credentials;
    // gzip, deflate, br, zstd; decoded bytes are counted. Asked for only up
    // to a size limit of 16 MiB: decoded bytes cannot be paused, only the
    // limit bounds what waits for the receiver. A larger body comes as the
    // server sends it, paused like any other.
    bool acceptEncoding = true;
    bool keepConnection = false;   // a completed transfer may leave its connection for the next
};

struct Result {
    Stop stop = Stop::None;   // a limit that ended it
    // Empty when the last hop's answer arrived whole, whatever its status;
    // otherwise why it ended: the limit's text, "too many redirects",
    // "redirect refused", "address refused", a network failure ("host not
    // found", "connection refused", "broken reply", ...; "connection
    // failed" for any other), never curl's own words.
    QString error;
    int status = 0;           // the last hop's HTTP status; 0 without one
    QUrl finalUrl;            // the last hop's address
    QString detail;           // curl's own words on a failure, for a log
    bool Complete() const { return error.isEmpty(); }
    bool Ok() const { return Complete() && status >= 200 && status <= 299; }
};

// Same scheme, host and port (default ports filled in).
bool SameOrigin(const QUrl &a, const QUrl &b);

class Session;
struct TransferCore;

// One request through its redirects. Its signals come from the event loop,
// never from within curl: a receiver may abort or delete the transfer, end
// its session, start other transfers or run a modal window.
class Transfer : public QObject {
    Q_OBJECT
public:
    // An unfinished transfer stops (its connection closes); no signal follows.
    ~Transfer() override;

    // Stops at once and closes the connection; no signal follows.
    void Abort();
    bool Running() const;
    const Request &Asked() const { return m_request; }

signals:
    // Each hop's head, a followed redirect's too.
    void HeadReceived(const fetch::Head &head);
    // Decoded body bytes of the answer, within the size limit. A followed
    // redirect's body is read within the same limits and dropped.
    void DataReceived(const QByteArray &block);
    // The end, once, unless aborted or deleted before.
    void Finished(const fetch::Result &result);

private:
    friend class Session;
    friend struct TransferCore;
    Transfer(const Request &request, QObject *parent);
    Request m_request;
    std::shared_ptr<TransferCore> m_core;
};

// The curl multi handle, its sockets and its one timer. Connections are
// never shared between sessions. Destroying the session stops every
// transfer it runs, at once; their objects stay, inert.
class Session : public QObject {
    Q_OBJECT
public:
    explicit Session(QObject *parent = nullptr);
    ~Session() override;

    // At most `n` connections at once (0: no limit); further transfers wait.
    void SetMaxConnections(int n);
    // Starts `request`; its signals follow from the event loop, never from
    // within this call. Owned by `parent` or by the caller.
    Transfer *Start(const Request &request, QObject *parent = nullptr);

private:
    friend class Transfer;
    friend struct TransferCore;
    struct Loop;
    std::unique_ptr<Loop> m_loop;
};

} // namespace fetch
