// The fetch layer against a local server (tests/fetch/fetch_server.py): its
// redirects, its limits, and that a transfer it ends is gone from the
// server's side within a second.

#include "common/fetch/Transfer.h"
#include "../support/FileServer.h"
#include "../support/PrintQString.h"
#include "../support/TlsCertificate.h"
#include "../support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <dlfcn.h>
#include <sys/socket.h>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace {
// Every byte this process reads from a socket (curl reads with recv).
std::atomic<qint64> g_received{0};
} // namespace

extern "C" ssize_t recv(int fd, void *buf, size_t n, int flags)
{
    using Recv = ssize_t (*)(int, void *, size_t, int);
    static const auto real = reinterpret_cast<Recv>(dlsym(RTLD_NEXT, "recv"));
    const ssize_t got = real(fd, buf, n, flags);
    if (got > 0)
        g_received += got;
    return got;
}

namespace {

// What curl reads at once (the fetch layer's receive buffer).
constexpr qint64 kOneRead = 128 * 1024;

// The requests that reached `path`.
std::vector<QJsonObject> RequestsTo(const FileServer &server, const QString &path)
{
    std::vector<QJsonObject> out;
    for (const QJsonObject &r : server.Requests())
        if (r["method"].toString() != QLatin1String("closed") && r["path"].toString() == path)
            out.push_back(r);
    return out;
}

QUrl UrlOf(const FileServer &server, const QString &path) { return QUrl(server.Url(path.mid(1))); }

// What a transfer said, in order.
struct Heard {
    std::vector<fetch::Head> heads;
    QByteArray body;
    std::optional<fetch::Result> result;
    int signalsAfterEnd = 0;

    void listen(fetch::Transfer *t)
    {
        QObject::connect(t, &fetch::Transfer::HeadReceived, t, [this](const fetch::Head &h) {
            signalsAfterEnd += result ? 1 : 0;
            heads.push_back(h);
        });
        QObject::connect(t, &fetch::Transfer::DataReceived, t, [this](const QByteArray &b) {
            signalsAfterEnd += result ? 1 : 0;
            body += b;
        });
        QObject::connect(t, &fetch::Transfer::Finished, t, [this](const fetch::Result &r) {
            signalsAfterEnd += result ? 1 : 0;
            result = r;
        });
    }
};

class TransferTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_GT(server.port, 0); }
    void TearDown() override
    {
        fetch::SetTimeScale(1.0);
        fetch::SetTrustedCertificates(QString());
    }

    fetch::Request request(const QString &path, qint64 maxBytes = fetch::kMiB, int deadlineMs = 20000)
    {
        fetch::Request r;
        r.url = UrlOf(server, path);
        r.limits = {maxBytes, deadlineMs};
        r.userAgent = "fetch-test";
        return r;
    }

    std::unique_ptr<fetch::Transfer> start(const fetch::Request &r, Heard &heard)
    {
        std::unique_ptr<fetch::Transfer> t(session.Start(r));
        heard.listen(t.get());
        return t;
    }

    // Runs `r` to its end.
    Heard run(const fetch::Request &r)
    {
        Heard heard;
        auto t = start(r, heard);
        EXPECT_TRUE(waitUntil([&] { return heard.result.has_value(); }, 30000)) << qPrintable(r.url.toString());
        return heard;
    }

    // The same server over https, on a certificate of its own made for it.
    std::unique_ptr<FileServer> startTls()
    {
        certificate = MakeTlsCertificate(tmp);
        if (!certificate.Made())
            return nullptr;
        const QString log = tmp.filePath(QStringLiteral("tls.log"));
        return std::make_unique<FileServer>(QStringLiteral(FETCH_SERVER_SCRIPT),
                                            QStringList{log, QStringLiteral("--tls"), certificate.serverPem}, log);
    }

    QTemporaryDir tmp;
    TlsCertificate certificate;
    FileServer server{QStringLiteral(FETCH_SERVER_SCRIPT), {tmp.filePath(QStringLiteral("server.log"))},
                      tmp.filePath(QStringLiteral("server.log"))};
    fetch::Session session;
};

TEST_F(TransferTest, AWholeAnswerArrivesWithItsHead)
{
    const Heard h = run(request(QStringLiteral("/bytes/300000")));
    ASSERT_TRUE(h.result);
    EXPECT_TRUE(h.result->Ok()) << qPrintable(h.result->error);
    EXPECT_EQ(h.body, QByteArray(300000, 'a'));
    ASSERT_EQ(h.heads.size(), 1u);
    EXPECT_EQ(h.heads[0].status, 200);
    EXPECT_EQ(h.heads[0].contentLength, 300000);
    EXPECT_EQ(h.heads[0].contentType, "application/octet-stream");
    EXPECT_EQ(h.signalsAfterEnd, 0);

    const Heard chunked = run(request(QStringLiteral("/chunked/3000000"), 4 * fetch::kMiB));
    ASSERT_TRUE(chunked.result);
    EXPECT_TRUE(chunked.result->Ok()) << qPrintable(chunked.result->error);
    EXPECT_EQ(chunked.body, QByteArray(3000000, 'c'));
}

// Each hop is checked before it starts: the count, the scheme.
TEST_F(TransferTest, RedirectsAreFollowedWithinTheirLimitAndOnlyToTheWeb)
{
    struct Case {
        QString path;
        int maxRedirects;
        bool httpsOnly;
        QString error;   // empty: arrives
        int heads;
    };
    const QString toFile = QStringLiteral("/to?url=file:///etc/passwd");
    const Case cases[] = {
        {QStringLiteral("/redirect/3"), 3, false, QString(), 4},
        {QStringLiteral("/redirect/3"), 2, false, QStringLiteral("too many redirects"), 3},
        {QStringLiteral("/redirect/1"), 0, false, QString(), 1},   // the redirect is the answer
        {toFile, 5, false, QStringLiteral("redirect refused"), 1},
        {QStringLiteral("/to?url=ftp://127.0.0.1/x"), 5, false, QStringLiteral("redirect refused"), 1},
        {QStringLiteral("/redirect/0"), 0, true, QStringLiteral("address refused"), 0},
        // Credentials of the Location's own would go along as Basic authentication.
        {QStringLiteral("/to?url=http://user:pass@127.0.0.1:1/x"), 5, false, QStringLiteral("redirect refused"), 1},
        {QStringLiteral("/to?url=http://user@127.0.0.1:1/x"), 5, false, QStringLiteral("redirect refused"), 1},
    };
    for (const Case &c : cases) {
        fetch::Request r = request(c.path);
        r.maxRedirects = c.maxRedirects;
        r.httpsOnly = c.httpsOnly;
        const Heard h = run(r);
        ASSERT_TRUE(h.result) << qPrintable(c.path);
        EXPECT_EQ(h.result->error, c.error) << qPrintable(c.path);
        EXPECT_EQ(int(h.heads.size()), c.heads) << qPrintable(c.path);
        if (c.error.isEmpty() && c.maxRedirects > 0) {
            EXPECT_EQ(h.body, "arrived");
            EXPECT_EQ(h.result->finalUrl, UrlOf(server, QStringLiteral("/redirect/0")));
        }
    }
}

// Only 301, 302, 303, 307 and 308 are redirects: any other status with a
// Location is the answer itself, and nothing is asked of the Location.
TEST_F(TransferTest, OtherStatusesWithALocationAreTheAnswer)
{
    const QString there = QString::fromLatin1(QUrl::toPercentEncoding(UrlOf(server, QStringLiteral("/redirect/0")).toString()));
    for (int status : {300, 304, 305, 306}) {
        fetch::Request r = request(QStringLiteral("/answer/%1?url=%2").arg(status).arg(there));
        r.maxRedirects = 5;
        const Heard h = run(r);
        ASSERT_TRUE(h.result) << status;
        EXPECT_TRUE(h.result->Complete()) << status << " " << qPrintable(h.result->error);
        EXPECT_EQ(h.result->status, status);
        EXPECT_EQ(h.heads.size(), 1u) << status;
        EXPECT_TRUE(RequestsTo(server, QStringLiteral("/redirect/0")).empty()) << status;
    }
}

// A POST's body never goes to another origin: 307 and 308 would resend it
// there and are refused; 301, 302 and 303 go on as a GET without it. To its
// own origin a 307 resends it.
TEST_F(TransferTest, APostIsNeverResentToAnotherOrigin)
{
    FileServer other(QStringLiteral(FETCH_SERVER_SCRIPT), {tmp.filePath(QStringLiteral("other.log"))},
                     tmp.filePath(QStringLiteral("other.log")));
    struct Case {
        int status;
        bool sameOrigin;
        QString error;
        QString method;   // what reached /echo; empty: nothing did
    };
    const Case cases[] = {
        {307, false, QStringLiteral("redirect refused"), QString()},
        {308, false, QStringLiteral("redirect refused"), QString()},
        {303, false, QString(), QStringLiteral("GET")},
        {302, false, QString(), QStringLiteral("GET")},
        {307, true, QString(), QStringLiteral("POST")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        const FileServer &target = c.sameOrigin ? server : other;
        const QString echo = QStringLiteral("/echo?%1%2").arg(c.status).arg(c.sameOrigin);
        fetch::Request r = request(QStringLiteral("/answer/%1?url=%2")
                                       .arg(c.status)
                                       .arg(QString::fromLatin1(QUrl::toPercentEncoding(UrlOf(target, echo).toString()))));
        r.method = "POST";
        r.body = "secret=1";
        r.contentType = "application/x-www-form-urlencoded";
        r.maxRedirects = 5;
        const Heard h = run(r);
        ASSERT_TRUE(h.result);
        EXPECT_EQ(h.result->error, c.error);
        const std::vector<QJsonObject> reached = RequestsTo(target, echo);
        if (c.method.isEmpty()) {
            EXPECT_TRUE(reached.empty());
            continue;
        }
        ASSERT_EQ(reached.size(), 1u);
        EXPECT_EQ(reached[0]["method"].toString(), c.method);
        EXPECT_EQ(reached[0]["body"].toString(), c.method == QLatin1String("POST") ? QStringLiteral("secret=1") : QString());
        EXPECT_EQ(reached[0]["headers"].toObject().contains(QStringLiteral("Content-Type")), c.method == QLatin1String("POST"));
    }
}

TEST_F(TransferTest, CredentialsGoOnlyToTheirOrigin)
{
    FileServer other(QStringLiteral(FETCH_SERVER_SCRIPT), {tmp.filePath(QStringLiteral("other.log"))},
                     tmp.filePath(QStringLiteral("other.log")));
    const QString there = UrlOf(other, QStringLiteral("/echo")).toString();
    fetch::Request r = request(QStringLiteral("/to?url=") + QString::fromLatin1(QUrl::toPercentEncoding(there)));
    r.maxRedirects = 2;
    r.credentials = {QStringLiteral("pilot"), QStringLiteral("secret"), UrlOf(server, QStringLiteral("/"))};
    const Heard h = run(r);
    ASSERT_TRUE(h.result && h.result->Ok());
    const auto first = server.Requests()[0];
    EXPECT_EQ(first["headers"].toObject()["Authorization"].toString(),
              QStringLiteral("Basic ") + QString::fromLatin1(QByteArray("pilot:secret").toBase64()));
    EXPECT_EQ(first["headers"].toObject()["User-Agent"].toString(), QStringLiteral("fetch-test"));
    const auto echoed = QJsonDocument::fromJson(h.body).object()["headers"].toObject();
    EXPECT_FALSE(echoed.contains(QStringLiteral("authorization")));
    EXPECT_EQ(echoed["user-agent"].toString(), QStringLiteral("fetch-test"));
}

// An https server whose certificate no store vouches for is refused; an
// https-only request goes there all the same.
TEST_F(TransferTest, CertificatesAreCheckedAgainstTheSystemsStore)
{
    const std::unique_ptr<FileServer> secureServer = startTls();
    ASSERT_TRUE(secureServer && secureServer->port > 0);
    const FileServer &tls = *secureServer;
    for (bool httpsOnly : {false, true}) {
        fetch::Request r = request(QStringLiteral("/bytes/10"));
        r.url = QUrl(QStringLiteral("https://127.0.0.1:%1/bytes/10").arg(tls.port));
        r.httpsOnly = httpsOnly;
        const Heard h = run(r);
        ASSERT_TRUE(h.result);
        EXPECT_EQ(h.result->error, QStringLiteral("secure connection failed")) << qPrintable(h.result->detail);
        EXPECT_TRUE(h.heads.empty());
    }
}

// A fetch that keeps to https follows redirects from http up to https,
// and never from https down to http, at whichever hop.
TEST_F(TransferTest, AFetchThatKeepsToHttpsNeverGoesBackToHttp)
{
    const std::unique_ptr<FileServer> secureServer = startTls();
    ASSERT_TRUE(secureServer && secureServer->port > 0);
    const FileServer &tls = *secureServer;
    fetch::SetTrustedCertificates(certificate.certificate);
    const auto secure = [&](const QString &path) { return QStringLiteral("https://127.0.0.1:%1%2").arg(tls.port).arg(path); };
    const auto to = [](const QString &url) { return QStringLiteral("/to?url=") + QString::fromLatin1(QUrl::toPercentEncoding(url)); };
    struct Case {
        QString url;
        bool keepHttps;
        QString error;
        QString plainPath;   // asked of the plain server when the fetch went there
    };
    const Case cases[] = {
        {secure(to(UrlOf(server, QStringLiteral("/bytes/10")).toString())), true, QStringLiteral("redirect refused"),
         QStringLiteral("/bytes/10")},
        {secure(to(UrlOf(server, QStringLiteral("/bytes/11")).toString())), false, QString(), QStringLiteral("/bytes/11")},
        {secure(to(secure(QStringLiteral("/bytes/12")))), true, QString(), QString()},
        {UrlOf(server, to(secure(to(UrlOf(server, QStringLiteral("/bytes/13")).toString())))).toString(), true,
         QStringLiteral("redirect refused"), QStringLiteral("/bytes/13")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        fetch::Request r = request(QStringLiteral("/"));
        r.url = QUrl(c.url);
        r.maxRedirects = 5;
        r.keepHttps = c.keepHttps;
        const Heard h = run(r);
        ASSERT_TRUE(h.result);
        EXPECT_EQ(h.result->error, c.error) << qPrintable(h.result->detail);
        EXPECT_EQ(h.body.isEmpty(), !c.error.isEmpty());
        if (!c.plainPath.isEmpty()) {
            EXPECT_EQ(RequestsTo(server, c.plainPath).size(), c.error.isEmpty() ? 1u : 0u);
        }
    }
}

TEST_F(TransferTest, APostSendsItsBodyAndType)
{
    fetch::Request r = request(QStringLiteral("/echo"));
    r.method = "POST";
    r.body = "a=1&b=%20";
    r.contentType = "application/x-www-form-urlencoded";
    const Heard h = run(r);
    ASSERT_TRUE(h.result && h.result->Ok());
    const QJsonObject echoed = QJsonDocument::fromJson(h.body).object();
    EXPECT_EQ(echoed["body"].toString(), QStringLiteral("a=1&b=%20"));
    EXPECT_EQ(echoed["headers"].toObject()["content-type"].toString(), QStringLiteral("application/x-www-form-urlencoded"));
}

// Every limit ends the transfer with its own words, and the server sees the
// connection close within a second of the end.
TEST_F(TransferTest, EveryLimitEndsTheTransferAndItsConnection)
{
    struct Case {
        QString path;
        qint64 maxBytes;
        int deadlineMs;
        double timeScale;
        fetch::Stop stop;
        QString error;
        bool serverCloses = false;   // else the server sees the client go
    };
    const QString broken = QStringLiteral("broken reply");
    const Case cases[] = {
        {QStringLiteral("/silent"), fetch::kMiB, 60000, 0.01, fetch::Stop::NoByte, QStringLiteral("no answer")},
        {QStringLiteral("/drip"), fetch::kMiB, 30000, 0.01, fetch::Stop::Deadline,
         QStringLiteral("no complete answer in time")},
        {QStringLiteral("/endless"), fetch::kMiB, 60000, 1.0, fetch::Stop::TooLarge, QStringLiteral("reply too large")},
        {QStringLiteral("/endless302"), fetch::kMiB, 60000, 1.0, fetch::Stop::TooLarge,
         QStringLiteral("reply too large")},   // a redirect's body too
        {QStringLiteral("/bytes/2000000"), fetch::kMiB, 60000, 1.0, fetch::Stop::TooLarge,
         QStringLiteral("reply too large")},   // told by its length, nothing read
        {QStringLiteral("/status/404/2000000"), fetch::kMiB, 60000, 1.0, fetch::Stop::TooLarge,
         QStringLiteral("reply too large")},
        {QStringLiteral("/chunkline"), fetch::kMiB, 60000, 1.0, fetch::Stop::None, QStringLiteral("broken reply")},
        {QStringLiteral("/chunkext"), fetch::kMiB, 60000, 1.0, fetch::Stop::TooLarge, QStringLiteral("reply too large")},
        {QStringLiteral("/trailers"), 16 * fetch::kMiB, 60000, 1.0, fetch::Stop::TooLarge,
         QStringLiteral("reply too large")},
        {QStringLiteral("/deflateblocks"), fetch::kMiB, 60000, 1.0, fetch::Stop::TooLarge,
         QStringLiteral("reply too large")},
        {QStringLiteral("/headlines"), 16 * fetch::kMiB, 60000, 1.0, fetch::Stop::None, broken},
        {QStringLiteral("/headline"), 16 * fetch::kMiB, 60000, 1.0, fetch::Stop::None, broken},
        {QStringLiteral("/http09"), fetch::kMiB, 60000, 1.0, fetch::Stop::None, broken, true},
        {QStringLiteral("/switch"), fetch::kMiB, 60000, 1.0, fetch::Stop::None, broken, true},
    };
    for (const Case &c : cases) {
        fetch::SetTimeScale(c.timeScale);
        Heard h;
        fetch::Request r = request(c.path, c.maxBytes, c.deadlineMs);
        r.maxRedirects = 5;
        auto t = start(r, h);
        ASSERT_TRUE(waitUntil([&] { return h.result.has_value(); }, 30000)) << qPrintable(c.path);
        QElapsedTimer sinceEnd;
        sinceEnd.start();
        EXPECT_EQ(h.result->stop, c.stop) << qPrintable(c.path);
        EXPECT_EQ(h.result->error, c.error) << qPrintable(c.path);
        EXPECT_LE(h.body.size(), c.maxBytes);
        EXPECT_FALSE(t->Running());
        if (c.path != QLatin1String("/bytes/2000000") && c.path != QLatin1String("/status/404/2000000")
            && !c.serverCloses) {
            EXPECT_TRUE(waitUntil([&] { return server.Closed(c.path); }, 1000))
                << qPrintable(c.path) << " still open " << sinceEnd.elapsed() << " ms after the end";
        }
    }
}

// Curl reads many buffers before it reports its progress: the wire cap (twice
// the limit and 64 KiB) holds within one read of it, whatever the bytes are.
TEST_F(TransferTest, NoMoreThanOneReadIsTakenPastTheWireCap)
{
    const qint64 limit = 64 * 1024;
    const qint64 cap = 2 * limit + 64 * 1024;
    for (const QString &path : {QStringLiteral("/endless"), QStringLiteral("/chunkext"), QStringLiteral("/chunkline"),
                                QStringLiteral("/deflateblocks"), QStringLiteral("/trailers"),
                                QStringLiteral("/headlines")}) {
        const qint64 before = g_received;
        const Heard h = run(request(path, limit));
        const qint64 read = g_received - before;
        ASSERT_TRUE(h.result) << qPrintable(path);
        EXPECT_FALSE(h.result->Complete()) << qPrintable(path);
        EXPECT_GT(read, 0) << qPrintable(path);   // the count sees curl's reads
        EXPECT_LE(read, cap + kOneRead) << qPrintable(path);
    }
}

// A head and a chunked body's trailers stop at 64 KiB of their own, far
// below the wire cap of a large limit.
TEST_F(TransferTest, AHeadAndItsTrailersStopAt64KiB)
{
    const qint64 bound = 64 * 1024 + kOneRead;
    struct Case {
        QString path;
        QString error;
    };
    const Case cases[] = {
        {QStringLiteral("/trailers"), QStringLiteral("reply too large")},
        {QStringLiteral("/headlines"), QStringLiteral("broken reply")},
    };
    for (const Case &c : cases) {
        const qint64 before = g_received;
        const Heard h = run(request(c.path, fetch::kMiB));
        const qint64 read = g_received - before;
        ASSERT_TRUE(h.result) << qPrintable(c.path);
        EXPECT_EQ(h.result->error, c.error) << qPrintable(c.path);
        EXPECT_GT(read, 64 * 1024) << qPrintable(c.path);
        EXPECT_LE(read, bound) << qPrintable(c.path);
    }
}

// A completed transfer's connection closes at once, seen by the server,
// unless the request asked to keep it: then the next request goes on it.
TEST_F(TransferTest, ACompletedTransferClosesItsConnectionUnlessKept)
{
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        const QString first = QStringLiteral("/bytes/10?%1").arg(keep), second = QStringLiteral("/bytes/11?%1").arg(keep);
        fetch::Request r = request(first);
        r.keepConnection = keep;
        ASSERT_TRUE(run(r).result->Ok());
        ASSERT_EQ(RequestsTo(server, first).size(), 1u);
        const int port = RequestsTo(server, first)[0]["port"].toInt();
        const auto disconnected = [&] {
            for (const QJsonObject &e : server.Requests())
                if (e["method"].toString() == QLatin1String("disconnected") && e["port"].toInt() == port)
                    return true;
            return false;
        };
        if (!keep) {
            EXPECT_TRUE(waitUntil(disconnected, 1000));
            continue;
        }
        r.url = UrlOf(server, second);
        ASSERT_TRUE(run(r).result->Ok());
        ASSERT_EQ(RequestsTo(server, second).size(), 1u);
        EXPECT_EQ(RequestsTo(server, second)[0]["port"].toInt(), port);
        EXPECT_FALSE(disconnected());
    }
}

// A body that inflates past the limit ends as too large, counted after
// decoding, whatever its size on the wire.
TEST_F(TransferTest, ABodyIsCountedDecoded)
{
    const Heard bomb = run(request(QStringLiteral("/gzip/67108864"), fetch::kMiB));
    ASSERT_TRUE(bomb.result);
    EXPECT_EQ(bomb.result->stop, fetch::Stop::TooLarge);
    EXPECT_EQ(bomb.result->error, QStringLiteral("reply too large"));
    EXPECT_LE(bomb.body.size(), fetch::kMiB);

    const Heard large = run(request(QStringLiteral("/gzip/6000000"), 8 * fetch::kMiB));
    ASSERT_TRUE(large.result && large.result->Ok()) << qPrintable(large.result->error);
    EXPECT_EQ(large.body, QByteArray(6000000, '\0'));
}

// Curl decodes a body in blocks it cannot pause: only a small limit asks
// for encoding. A larger one takes the body as the server sends it, in
// blocks no larger than plain ones, however far it would inflate.
TEST_F(TransferTest, OnlyASmallLimitAsksForEncoding)
{
    for (const qint64 limit : {16 * fetch::kMiB, 16 * fetch::kMiB + 1}) {
        const Heard h = run(request(QStringLiteral("/echo"), limit));
        ASSERT_TRUE(h.result && h.result->Ok());
        const QJsonObject headers = QJsonDocument::fromJson(h.body).object()["headers"].toObject();
        EXPECT_EQ(headers.contains(QStringLiteral("accept-encoding")), limit <= 16 * fetch::kMiB) << limit;
    }

    const qint64 inflated = 250 * fetch::kMiB;
    Heard bomb;
    auto t = start(request(QStringLiteral("/gzip/%1").arg(inflated), 256 * fetch::kMiB, 120000), bomb);
    qsizetype largest = 0;
    QObject::connect(t.get(), &fetch::Transfer::DataReceived, t.get(),
                     [&](const QByteArray &block) { largest = qMax(largest, block.size()); });
    ASSERT_TRUE(waitUntil([&] { return bomb.result.has_value(); }, 120000));
    EXPECT_TRUE(bomb.result->Ok()) << qPrintable(bomb.result->error);
    ASSERT_EQ(bomb.heads.size(), 1u);
    EXPECT_EQ(bomb.body.size(), bomb.heads[0].contentLength);   // as sent: a quarter of a MiB
    EXPECT_LT(bomb.body.size(), fetch::kMiB);
    EXPECT_LE(largest, 256 * 1024 + kOneRead);
}

TEST_F(TransferTest, AnAbortClosesTheConnectionAndEndsInSilence)
{
    for (const QString &path : {QStringLiteral("/endless"), QStringLiteral("/silent")}) {
        Heard h;
        auto t = start(request(path, 1024 * fetch::kMiB), h);
        ASSERT_TRUE(waitUntil([&] { return !h.body.isEmpty() || !RequestsTo(server, path).empty(); }));
        t->Abort();
        QElapsedTimer sinceAbort;
        sinceAbort.start();
        EXPECT_FALSE(t->Running());
        EXPECT_TRUE(waitUntil([&] { return server.Closed(path); }, 1000))
            << qPrintable(path) << " still open " << sinceAbort.elapsed() << " ms after the abort";
        const qsizetype got = h.body.size();
        ASSERT_TRUE(waitForQueuedCalls());
        EXPECT_EQ(h.body.size(), got);
        EXPECT_FALSE(h.result);
    }
}

// A receiver may end its own transfer or the whole session from within a
// signal; the session's end stops everything at once.
TEST_F(TransferTest, ReceiversMayEndTransfersAndTheSessionFromTheirSignals)
{
    auto own = std::make_unique<fetch::Session>();
    fetch::Transfer *deleted = own->Start(request(QStringLiteral("/endless"), 1024 * fetch::kMiB));
    bool deletedOnce = false;
    QObject::connect(deleted, &fetch::Transfer::DataReceived, deleted, [&] {
        EXPECT_FALSE(deletedOnce);
        deletedOnce = true;
        delete deleted;
    });
    ASSERT_TRUE(waitUntil([&] { return deletedOnce; }));
    EXPECT_TRUE(waitUntil([&] { return server.Closed(QStringLiteral("/endless")); }, 1000));

    Heard quiet, drip;
    std::unique_ptr<fetch::Transfer> silent(own->Start(request(QStringLiteral("/silent"))));
    quiet.listen(silent.get());
    std::unique_ptr<fetch::Transfer> dripping(own->Start(request(QStringLiteral("/drip"))));
    drip.listen(dripping.get());
    ASSERT_TRUE(waitUntil([&] { return !drip.body.isEmpty() && !RequestsTo(server, QStringLiteral("/silent")).empty(); }));
    QElapsedTimer t;
    t.start();
    own.reset();
    EXPECT_LT(t.elapsed(), 1000);
    EXPECT_FALSE(silent->Running());
    silent->Abort();   // inert, harmless
    EXPECT_TRUE(waitUntil([&] {
        return server.Closed(QStringLiteral("/silent")) && server.Closed(QStringLiteral("/drip"));
    }, 1000));
    EXPECT_FALSE(quiet.result);
    EXPECT_FALSE(drip.result);

    // The session ends from within the last signal of a transfer.
    auto ending = std::make_unique<fetch::Session>();
    fetch::Transfer *last = ending->Start(request(QStringLiteral("/bytes/10")), ending.get());
    bool ended = false;
    QObject::connect(last, &fetch::Transfer::Finished, last, [&] {
        ending.reset();
        ended = true;
    });
    EXPECT_TRUE(waitUntil([&] { return ended; }));
}

// A receiver that waits in a loop of its own (a box) hears nothing more of
// its transfer until it returns, and then everything in order.
TEST_F(TransferTest, AReceiverInANestedLoopIsNotReentered)
{
    Heard h;
    auto t = start(request(QStringLiteral("/drip"), fetch::kMiB, 400), h);
    int depth = 0, deepest = 0;
    bool waited = false;
    QObject::connect(t.get(), &fetch::Transfer::DataReceived, t.get(), [&] {
        deepest = qMax(deepest, ++depth);
        if (!waited) {
            waited = true;
            waitUntil([] { return false; }, 200);   // bytes keep coming meanwhile
        }
        --depth;
    });
    ASSERT_TRUE(waitUntil([&] { return h.result.has_value(); }, 30000));
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(h.result->stop, fetch::Stop::Deadline);
    EXPECT_GT(h.body.size(), 2);

    // Bytes past what waits stay in the connection meanwhile; the time
    // without a byte is the server's, not the receiver's.
    // The server gets time for its first byte on a busy machine; the
    // receiver then sits more than twice the time without a byte.
    fetch::SetTimeScale(0.05);   // 1.5 s without a byte, 30 s in all
    Heard large;
    auto big = start(request(QStringLiteral("/bytes/3000000"), 4 * fetch::kMiB, 600000), large);
    bool held = false;
    QObject::connect(big.get(), &fetch::Transfer::DataReceived, big.get(), [&] {
        if (!held) {
            held = true;
            waitUntil([] { return false; }, 3500);
        }
    });
    ASSERT_TRUE(waitUntil([&] { return large.result.has_value(); }, 60000));
    EXPECT_TRUE(large.result->Ok()) << qPrintable(large.result->error);
    EXPECT_EQ(large.body.size(), 3000000);
}

// While a receiver sits in a box, the bytes read for it wait, bounded: the
// server stalls, and what waited comes as one block once the box is gone.
TEST_F(TransferTest, BytesWaitingForAReceiverInABoxStayBounded)
{
    const qint64 size = 32 * fetch::kMiB;
    const qint64 bound = 256 * 1024 + kOneRead;   // what waits, and the read that passed it
    const QString path = QStringLiteral("/flood/%1").arg(size);
    const auto logged = [&](const char *what) {
        for (const QJsonObject &e : server.Requests())
            if (e["method"].toString() == QLatin1String(what) && e["path"].toString() == path)
                return true;
        return false;
    };
    Heard h;
    auto t = start(request(path, 2 * size, 600000), h);
    std::vector<qsizetype> blocks;
    bool boxed = false;
    QObject::connect(t.get(), &fetch::Transfer::DataReceived, t.get(), [&](const QByteArray &block) {
        blocks.push_back(block.size());
        if (!boxed) {
            boxed = true;
            // The box stays until the server can send no more, or has sent all.
            EXPECT_TRUE(waitUntil([&] { return logged("stalled") || logged("sent"); }, 30000));
        }
    });
    ASSERT_TRUE(waitUntil([&] { return h.result.has_value(); }, 60000));
    EXPECT_TRUE(h.result->Ok()) << qPrintable(h.result->error);
    EXPECT_EQ(h.body.size(), size);
    ASSERT_GE(blocks.size(), 2u);
    EXPECT_LE(blocks[1], bound);   // all that waited meanwhile
}

} // namespace
