#include "Transfer.h"

#include "HeadReader.h"

#include "platform/DataPath.h"

#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <curl/curl.h>

#include <chrono>
#include <deque>
#include <vector>

namespace fetch {

namespace {

using Clock = std::chrono::steady_clock;

// Large blocks: fewer calls per megabyte, the same bound on what one read keeps.
constexpr long kReceiveBuffer = 128 * 1024;
// A head (or a chunked body's trailers) past this is no HTTP answer, whatever
// curl's build would keep.
constexpr qint64 kMaxHeadBytes = 64 * 1024;
// Body bytes that wait for their receiver; past them curl pauses the
// transfer (the rest waits in the connection) until they are handed on.
constexpr qsizetype kWaitingBytes = 256 * 1024;
// Curl hands on the whole decoded rest of a block it read, and keeps all of
// it when paused: a decoded body is never paused, so all of it may wait.
// Encoding is asked for only where that is bounded by a small size limit;
// a larger body comes as it is, paused like any other.
constexpr qint64 kMaxDecodedLimit = 16 * 1024 * 1024;

void initCurlOnce()
{
    static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    (void)done;
}

const QString kBrokenReply = QStringLiteral("broken reply");
const QString kConnectionFailed = QStringLiteral("connection failed");

// Curl's own words go to the result's detail only: the user reads these.
QString failureText(CURLcode code, bool headComplete)
{
    switch (code) {
    case CURLE_OK: return QString();
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return QStringLiteral("host not found");
    case CURLE_COULDNT_CONNECT: return QStringLiteral("connection refused");
    case CURLE_OPERATION_TIMEDOUT: return StopText(Stop::NoByte);
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE: return QStringLiteral("connection closed by the server");
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS: return QStringLiteral("secure connection failed");
    case CURLE_FILESIZE_EXCEEDED: return StopText(Stop::TooLarge);
    case CURLE_RECV_ERROR:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_HTTP3:
    // Only addresses of allowed schemes reach curl: this is an answer
    // without a status line (HTTP/0.9).
    case CURLE_UNSUPPORTED_PROTOCOL: return kBrokenReply;
    // A head line longer than curl keeps.
    case CURLE_OUT_OF_MEMORY: return headComplete ? kConnectionFailed : kBrokenReply;
    default: return kConnectionFailed;
    }
}

bool isHttps(const QUrl &url) { return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0; }

bool schemeAllowed(const QUrl &url, bool httpsOnly)
{
    return isHttps(url) || (!httpsOnly && url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0);
}

bool asksForEncoding(const Request &r) { return r.acceptEncoding && r.limits.maxBytes <= kMaxDecodedLimit; }

QByteArray proxyAddress(const Proxy &proxy)
{
    if (proxy.host.isEmpty())
        return QByteArray();   // "": no proxy, the environment's neither
    QUrl url;
    url.setScheme(proxy.socks ? QStringLiteral("socks5h") : QStringLiteral("http"));
    url.setHost(proxy.host);
    url.setPort(proxy.port);
    return url.toEncoded();
}

int elapsedMs(Clock::time_point since)
{
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

} // namespace

bool SameOrigin(const QUrl &a, const QUrl &b)
{
    const QString scheme = a.scheme().toLower();
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    return scheme == b.scheme().toLower() && !a.host().isEmpty()
           && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(defaultPort) == b.port(defaultPort);
}

// What the session keeps of a transfer while curl runs it or its signals
// wait: curl's callbacks see only this, never the Transfer object, which may
// be gone.
struct TransferCore {
    enum class Kind { Head, Data, End };
    struct Event {
        Kind kind;
        Head head;
        Result result;
    };

    Transfer *owner = nullptr;            // null once the transfer is aborted or gone
    Session::Loop *loop = nullptr;        // null once the session is gone
    Request request;
    CURL *easy = nullptr;
    curl_slist *fields = nullptr;
    char curlError[CURL_ERROR_SIZE] = {};

    QUrl hopUrl;
    QByteArray hopMethod;
    int hops = 0;
    HeadReader reader;
    Head head;               // the hop's final head, once complete
    bool headDone = false;
    QUrl redirect;           // followed once the hop's body is over
    QString refused;         // why the hop's redirect is not followed
    qint64 bodyBytes = 0;
    // Bytes of the hop's body as they came over the wire, framing included:
    // a body that never yields a byte (a chunk extension without end) ends
    // here too.
    qint64 wireBytes = 0;
    qint64 headBytes = 0;      // the hop's head lines, interim answers included
    qint64 trailerBytes = 0;   // lines after the head: a chunked body's trailers
    Stop stop = Stop::None;
    QString failure;           // a callback's own reason to end the hop

    Clock::time_point began, lastByte;
    int noByteMs = 0, deadlineMs = 0;
    QTimer limitTimer;

    std::deque<Event> events;
    // The body bytes of the Data events waiting, and a buffer to take the
    // next ones: one allocation for the whole transfer, not one per block.
    QByteArray body, spare;
    bool paused = false;   // by us, until the waiting bytes are handed on
    // Curl would keep the whole decoded rest of a paused block: a decoded
    // body is never paused, its small size limit bounds what waits.
    bool decoding = false;
    bool ended = false;        // its End event is queued or delivered
    bool delivering = false;   // a receiver of its signal runs (maybe a modal loop)

    ~TransferCore() { releaseEasy(); }

    void releaseEasy()
    {
        if (easy)
            curl_easy_cleanup(easy);
        easy = nullptr;
        curl_slist_free_all(fields);
        fields = nullptr;
    }

    void heard() { lastByte = Clock::now(); }

    void push(Kind kind, Head h = {}, Result result = {})
    {
        events.push_back(Event{kind, std::move(h), std::move(result)});
    }

    void pushData(const char *p, size_t n)
    {
        if (events.empty() || events.back().kind != Kind::Data)
            push(Kind::Data);
        if (body.capacity() < kWaitingBytes + qsizetype(n))
            body.reserve(kWaitingBytes + qsizetype(n));   // once, not by doubling
        body.append(p, qsizetype(n));
    }

    // The body bytes waiting, for one emit; `block` comes back afterwards.
    QByteArray takeBody() { return std::exchange(body, std::move(spare)); }
    void giveBack(QByteArray &&block)
    {
        block.resize(0);   // keeps its room unless a receiver kept a copy
        spare = std::move(block);
    }

    void finish(QString error, QString detail = {})
    {
        limitTimer.stop();
        Result r;
        r.stop = stop;
        r.error = stop != Stop::None ? StopText(stop) : !failure.isEmpty() ? failure : std::move(error);
        r.status = head.status;
        r.finalUrl = hopUrl;
        r.detail = std::move(detail);
        ended = true;
        push(Kind::End, {}, r);
    }

    size_t onHeader(const char *p, size_t n);
    size_t onData(const char *p, size_t n);
    void onWire(size_t n);
    bool overWire() const;
};

namespace {

size_t headerCallback(char *p, size_t size, size_t n, void *core)
{
    return static_cast<TransferCore *>(core)->onHeader(p, size * n);
}

size_t writeCallback(char *p, size_t size, size_t n, void *core)
{
    return static_cast<TransferCore *>(core)->onData(p, size * n);
}

// Every byte read from the connection comes through here first: the head's
// lines and the body as it came, framing and trailers included.
int debugCallback(CURL *, curl_infotype type, char *, size_t n, void *core)
{
    if (type == CURLINFO_DATA_IN || type == CURLINFO_HEADER_IN)
        static_cast<TransferCore *>(core)->onWire(n);
    return 0;
}

// Twice the body limit and a little: room for any sane chunk framing.
qint64 wireLimit(const Limits &limits) { return 2 * limits.maxBytes + 64 * 1024; }

int progressCallback(void *corePtr, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto *core = static_cast<TransferCore *>(corePtr);
    return !core->owner || core->stop != Stop::None ? 1 : 0;
}

} // namespace

// Other 3xx answers (304 above all) are answers, whatever their Location.
static bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Why the hop's redirect may not be followed; empty when it may. Nothing
// goes along to another origin: no credentials of the Location's own, no
// POST body (307 and 308 would resend it). A fetch that keeps to https
// never leaves it once there.
static QString redirectRefusal(const TransferCore &core)
{
    if (core.hops >= core.request.maxRedirects)
        return QStringLiteral("too many redirects");
    const QUrl &to = core.redirect;
    const bool resent = core.head.status == 307 || core.head.status == 308;
    const bool httpsOnly = core.request.httpsOnly || (core.request.keepHttps && isHttps(core.hopUrl));
    if (!to.isValid() || !schemeAllowed(to, httpsOnly) || !to.userInfo().isEmpty()
        || (resent && core.hopMethod == "POST" && !SameOrigin(core.hopUrl, to)))
        return QStringLiteral("redirect refused");
    return QString();
}

bool TransferCore::overWire() const { return wireBytes > wireLimit(request.limits); }

void TransferCore::onWire(size_t n)
{
    wireBytes += qint64(n);
    if (stop != Stop::None || !overWire())
        return;
    // Curl would read on for up to a hundred buffers before it asks again:
    // the pause ends its reading with this one, the session ends the hop.
    stop = Stop::TooLarge;
    curl_easy_pause(easy, CURLPAUSE_ALL);
}

size_t TransferCore::onHeader(const char *p, size_t n)
{
    if (!owner || stop != Stop::None)
        return 0;
    heard();
    if (headDone) {
        // Curl keeps every trailer line: they are bounded as a head is.
        trailerBytes += qint64(n);
        if (trailerBytes > kMaxHeadBytes) {
            stop = Stop::TooLarge;
            return 0;
        }
        return n;
    }
    headBytes += qint64(n);
    if (headBytes > kMaxHeadBytes) {
        failure = kBrokenReply;
        return 0;
    }
    if (!reader.Take(QByteArrayView(p, qsizetype(n))))
        return n;
    head = reader.Read();
    headDone = true;
    if (reader.Broken()) {
        failure = kBrokenReply;
        return 0;
    }
    // Curl decodes by every Content-Encoding field, not the first alone.
    decoding = false;
    if (asksForEncoding(request)) {
        for (const QByteArray &coding : head.Fields("Content-Encoding"))
            decoding = decoding || !coding.trimmed().isEmpty();
    }
    const QByteArray location = head.Field("Location");
    if (isRedirect(head.status) && request.maxRedirects > 0 && !location.isEmpty()) {
        // Followed once its body, read within the limits and dropped, is over.
        redirect = hopUrl.resolved(QUrl::fromEncoded(location));
        if (redirect.isEmpty())
            redirect = QUrl(QStringLiteral("invalid:"));
        // A redirect that will not be followed ends the transfer here: its
        // connection closes rather than wait in the pool for the next.
        refused = redirectRefusal(*this);
        if (!refused.isEmpty()) {
            push(Kind::Head, head);
            return 0;
        }
    }
    if (head.contentLength > request.limits.maxBytes) {
        stop = Stop::TooLarge;
        return 0;
    }
    push(Kind::Head, head);
    return n;
}

size_t TransferCore::onData(const char *p, size_t n)
{
    if (!owner || stop != Stop::None)
        return CURL_WRITEFUNC_ERROR;
    if (!headDone) {
        // Bytes with no head before them: a protocol switch nobody asked for.
        failure = kBrokenReply;
        return CURL_WRITEFUNC_ERROR;
    }
    heard();
    if (body.size() >= kWaitingBytes && !decoding) {
        paused = true;   // curl keeps this block and hands it again
        return CURL_WRITEFUNC_PAUSE;
    }
    bodyBytes += qint64(n);
    if (bodyBytes > request.limits.maxBytes) {
        stop = Stop::TooLarge;
        return CURL_WRITEFUNC_ERROR;
    }
    if (redirect.isEmpty())
        pushData(p, n);
    if (body.size() >= kWaitingBytes && !decoding && !paused) {
        paused = true;   // before curl reads on: nothing for it to keep
        curl_easy_pause(easy, CURLPAUSE_RECV);
    }
    return n;
}

// Curl's sockets as notifiers on this thread's loop, its timer as one QTimer.
// Curl is entered only from here, and the transfers' signals go out only
// after it has returned.
struct Session::Loop {
    // A socket's notifiers. They go through deleteLater: curl may drop the
    // socket from within the notifier that is calling.
    struct Watch {
        QSocketNotifier *read = nullptr, *write = nullptr;
        ~Watch()
        {
            for (QSocketNotifier *n : {read, write}) {
                if (n) {
                    n->setEnabled(false);
                    n->disconnect();
                    n->deleteLater();
                }
            }
        }
    };

    Session *session;
    CURLM *multi = nullptr;
    QTimer curlTimer;
    QTimer deliverSoon;
    std::vector<std::shared_ptr<TransferCore>> cores;   // running, or with signals waiting
    int inCurl = 0;

    explicit Loop(Session *s)
        : session(s)
    {
        initCurlOnce();
        multi = curl_multi_init();
        curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, &Loop::socketCallback);
        curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, &Loop::timerCallback);
        curl_multi_setopt(multi, CURLMOPT_TIMERDATA, this);
        curlTimer.setSingleShot(true);
        QObject::connect(&curlTimer, &QTimer::timeout, session, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
        deliverSoon.setSingleShot(true);
        QObject::connect(&deliverSoon, &QTimer::timeout, session, [this] { deliver(); });
    }

    ~Loop()
    {
        // Every transfer out at once: their connections close with them.
        for (const std::shared_ptr<TransferCore> &core : cores) {
            core->limitTimer.stop();
            core->events.clear();
            core->body.clear();
            core->loop = nullptr;
            removeEasy(*core);
        }
        cores.clear();
        curl_multi_cleanup(multi);
    }

    static int socketCallback(CURL *, curl_socket_t socket, int what, void *loopPtr, void *watchPtr)
    {
        auto *loop = static_cast<Loop *>(loopPtr);
        auto *watch = static_cast<Watch *>(watchPtr);
        if (what == CURL_POLL_REMOVE) {
            curl_multi_assign(loop->multi, socket, nullptr);
            delete watch;
            return 0;
        }
        if (!watch) {
            watch = new Watch;
            curl_multi_assign(loop->multi, socket, watch);
        }
        loop->watchFor(*watch, socket, (what & CURL_POLL_IN) != 0, (what & CURL_POLL_OUT) != 0);
        return 0;
    }

    void watchFor(Watch &watch, curl_socket_t socket, bool in, bool out)
    {
        auto set = [this, socket](QSocketNotifier *&n, QSocketNotifier::Type type, bool on) {
            if (!on) {
                if (n)
                    n->setEnabled(false);
                return;
            }
            if (!n) {
                // The session owns what is left of them at its end.
                n = new QSocketNotifier(qintptr(socket), type, session);
                const int mask = type == QSocketNotifier::Read ? CURL_CSELECT_IN : CURL_CSELECT_OUT;
                QObject::connect(n, &QSocketNotifier::activated, session,
                                 [this, socket, mask] { act(socket, mask); });
            }
            n->setEnabled(true);
        };
        set(watch.read, QSocketNotifier::Read, in);
        set(watch.write, QSocketNotifier::Write, out);
    }

    static int timerCallback(CURLM *, long ms, void *loopPtr)
    {
        auto *loop = static_cast<Loop *>(loopPtr);
        if (ms < 0)
            loop->curlTimer.stop();
        else
            loop->curlTimer.start(int(qMin<long>(ms, INT_MAX)));
        return 0;
    }

    void act(curl_socket_t socket, int mask)
    {
        const QPointer<Session> alive(session);
        int running = 0;
        ++inCurl;
        curl_multi_socket_action(multi, socket, mask, &running);
        --inCurl;
        collectEnded();
        endStopped();
        if (alive)
            deliver();
    }

    // Transfers curl has ended: out of curl, then on to the next hop or to
    // their end.
    void collectEnded()
    {
        int left = 0;
        while (CURLMsg *msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE)
                continue;
            TransferCore *core = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &core);
            const CURLcode code = msg->data.result;
            const QString detail = QString::fromUtf8(core->curlError);
            removeEasy(*core);
            if (!core->owner)
                continue;
            if (!core->refused.isEmpty()) {
                core->finish(core->refused);
                continue;
            }
            if (!core->redirect.isEmpty() && core->stop == Stop::None && code == CURLE_OK) {
                follow(*core);
                continue;
            }
            core->finish(failureText(code, core->headDone), detail);
        }
    }

    // A hop a callback stopped while curl was paused: out of curl, ended.
    void endStopped()
    {
        const std::vector<std::shared_ptr<TransferCore>> now = cores;
        for (const std::shared_ptr<TransferCore> &core : now) {
            if (core->owner && core->easy && !core->ended && core->stop != Stop::None) {
                removeEasy(*core);
                core->finish(QString());
            }
        }
    }

    void follow(TransferCore &core)
    {
        const QUrl target = std::exchange(core.redirect, QUrl());   // allowed at its head
        if (core.head.status != 307 && core.head.status != 308)
            core.hopMethod = QByteArrayLiteral("GET");
        ++core.hops;
        startHop(core, target);
    }

    void removeEasy(TransferCore &core)
    {
        if (core.easy) {
            ++inCurl;
            curl_multi_remove_handle(multi, core.easy);
            --inCurl;
        }
        core.releaseEasy();
    }

    void startHop(TransferCore &core, const QUrl &url)
    {
        const Request &r = core.request;
        core.hopUrl = url;
        core.head = Head();
        core.reader.Start(url);
        core.headDone = false;
        core.redirect = QUrl();
        core.refused.clear();
        core.bodyBytes = core.wireBytes = core.headBytes = core.trailerBytes = 0;
        core.failure.clear();
        core.curlError[0] = 0;
        CURL *e = curl_easy_init();
        core.easy = e;
        curl_easy_setopt(e, CURLOPT_PRIVATE, &core);
        curl_easy_setopt(e, CURLOPT_URL, url.toEncoded(QUrl::RemoveFragment).constData());
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, core.curlError);
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        // A name lookup still running is left to its thread, never waited for.
        curl_easy_setopt(e, CURLOPT_QUICK_EXIT, 1L);
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &headerCallback);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, &core);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &writeCallback);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &core);
        // The wire's bytes are counted and checked as curl reads them.
        curl_easy_setopt(e, CURLOPT_VERBOSE, 1L);
        curl_easy_setopt(e, CURLOPT_DEBUGFUNCTION, &debugCallback);
        curl_easy_setopt(e, CURLOPT_DEBUGDATA, &core);
        curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &progressCallback);
        curl_easy_setopt(e, CURLOPT_XFERINFODATA, &core);
        curl_easy_setopt(e, CURLOPT_BUFFERSIZE, kReceiveBuffer);
        // Redirects are ours: each hop is checked before it starts.
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
        const char *schemes = r.httpsOnly ? "https" : "http,https";
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, schemes);
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, schemes);
        // One request per connection: a stopped transfer closes its own.
        curl_easy_setopt(e, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
        curl_easy_setopt(e, CURLOPT_FORBID_REUSE, r.keepConnection ? 0L : 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        if (const QString trusted = TrustedCertificates(); !trusted.isEmpty())
            curl_easy_setopt(e, CURLOPT_CAINFO, QFile::encodeName(trusted).constData());
        curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        if (!r.userAgent.isEmpty())
            curl_easy_setopt(e, CURLOPT_USERAGENT, r.userAgent.constData());
        if (asksForEncoding(r))
            curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(e, CURLOPT_PROXY, proxyAddress(r.proxy).constData());
        if (!r.proxy.host.isEmpty()) {
            curl_easy_setopt(e, CURLOPT_NOPROXY, "");
            if (!r.proxy.user.isEmpty()) {
                curl_easy_setopt(e, CURLOPT_PROXYUSERNAME, r.proxy.user.toUtf8().constData());
                curl_easy_setopt(e, CURLOPT_PROXYPASSWORD, r.proxy.password.toUtf8().constData());
            }
        }
        curl_easy_setopt(e, CURLOPT_UNRESTRICTED_AUTH, 0L);
        if (!r.credentials.user.isEmpty() && SameOrigin(url, r.credentials.origin)) {
            curl_easy_setopt(e, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
            curl_easy_setopt(e, CURLOPT_USERNAME, r.credentials.user.toUtf8().constData());
            curl_easy_setopt(e, CURLOPT_PASSWORD, r.credentials.password.toUtf8().constData());
        }
        for (const auto &[name, value] : r.headers)
            core.fields = curl_slist_append(core.fields, (name + ": " + value).constData());
        if (core.hopMethod == "POST") {
            core.fields = curl_slist_append(core.fields, "Expect:");   // the body at once, no interim answer
            if (!r.contentType.isEmpty())
                core.fields = curl_slist_append(core.fields, ("Content-Type: " + r.contentType).constData());
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(r.body.size()));
            curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, r.body.constData());
        }
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, core.fields);
        ++inCurl;
        const CURLMcode added = curl_multi_add_handle(multi, e);
        --inCurl;
        if (added != CURLM_OK) {
            core.releaseEasy();
            core.finish(kConnectionFailed, QString::fromUtf8(curl_multi_strerror(added)));
            deliverSoon.start(0);
        }
    }

    // Within the limits: a time-out without a byte, and the deadline over
    // every hop.
    void checkLimits(TransferCore &core)
    {
        if (core.ended || !core.owner)
            return;
        if (core.paused)
            core.heard();   // the server is not silent: we have not read on
        const int sinceStart = elapsedMs(core.began);
        const int sinceByte = elapsedMs(core.lastByte);
        if (sinceStart >= core.deadlineMs)
            core.stop = Stop::Deadline;
        else if (sinceByte >= core.noByteMs)
            core.stop = Stop::NoByte;
        if (core.stop == Stop::None) {
            core.limitTimer.start(qMin(core.deadlineMs - sinceStart, core.noByteMs - sinceByte));
            return;
        }
        removeEasy(core);
        core.finish(QString());
        deliver();
    }

    void start(const std::shared_ptr<TransferCore> &core)
    {
        cores.push_back(core);
        core->loop = this;
        core->began = core->lastByte = Clock::now();
        core->noByteMs = ScaledMs(kNoByteTimeoutMs);
        core->deadlineMs = ScaledMs(core->request.limits.deadlineMs);
        core->limitTimer.setSingleShot(true);
        core->limitTimer.setTimerType(Qt::PreciseTimer);   // never before its time
        TransferCore *raw = core.get();
        QObject::connect(&core->limitTimer, &QTimer::timeout, session, [this, raw] { checkLimits(*raw); });
        core->limitTimer.start(qMin(core->noByteMs, core->deadlineMs));
        core->hopMethod = core->request.method.toUpper();
        if (!core->request.url.isValid() || !schemeAllowed(core->request.url, core->request.httpsOnly)) {
            core->hopUrl = core->request.url;
            core->finish(QStringLiteral("address refused"));
            deliverSoon.start(0);
            return;
        }
        startHop(*core, core->request.url);
    }

    // The transfer goes now: out of curl, its connection closed, its
    // waiting signals dropped.
    void drop(TransferCore &core)
    {
        core.owner = nullptr;
        core.events.clear();
        core.body.clear();
        core.limitTimer.stop();
        if (core.easy && inCurl) {
            // Never from within curl: the next turn of the loop takes it out.
            QMetaObject::invokeMethod(session, [this] { deliver(); }, Qt::QueuedConnection);
            return;
        }
        removeEasy(core);
        forget(&core);
    }

    void forget(TransferCore *core)
    {
        for (auto it = cores.begin(); it != cores.end(); ++it) {
            if (it->get() == core) {
                cores.erase(it);
                return;
            }
        }
    }

    // A transfer paused for its receiver reads on; curl hands the block it
    // kept at once.
    void resume(TransferCore &core)
    {
        if (!core.paused || !core.easy || !core.owner || inCurl)
            return;
        core.paused = false;
        ++inCurl;
        curl_easy_pause(core.easy, CURLPAUSE_CONT);
        --inCurl;
    }

    // Hands each transfer's waiting signals to it, in order. A receiver may
    // do anything, the session's end included, so nothing is held across an
    // emit but owning pointers and the session's guard.
    void deliver()
    {
        const QPointer<Session> alive(session);
        const std::vector<std::shared_ptr<TransferCore>> now = cores;
        for (const std::shared_ptr<TransferCore> &core : now) {
            if (!core->owner) {
                if (core->easy && !inCurl)
                    removeEasy(*core);
                if (!core->easy)
                    forget(core.get());
                continue;
            }
            if (core->delivering)
                continue;   // its receiver waits in a loop of its own: the rest after it
            while (core->owner && !core->events.empty()) {
                TransferCore::Event event = std::move(core->events.front());
                core->events.pop_front();
                const QPointer<Transfer> owner(core->owner);
                core->delivering = true;
                const platform::DataPathHandler inHandler("a fetch's callback (fetch::Transfer)");
                switch (event.kind) {
                case TransferCore::Kind::Head: emit owner->HeadReceived(event.head); break;
                case TransferCore::Kind::Data: {
                    QByteArray block = core->takeBody();
                    emit owner->DataReceived(block);
                    core->giveBack(std::move(block));
                    resume(*core);
                    break;
                }
                case TransferCore::Kind::End:
                    core->owner = nullptr;
                    forget(core.get());
                    emit owner->Finished(event.result);
                    break;
                }
                core->delivering = false;
                if (!alive)
                    return;
            }
        }
    }
};

Transfer::Transfer(const Request &request, QObject *parent)
    : QObject(parent), m_request(request), m_core(std::make_shared<TransferCore>())
{
    m_core->owner = this;
    m_core->request = request;
}

Transfer::~Transfer() { Abort(); }

void Transfer::Abort()
{
    if (m_core->loop && (m_core->owner == this || m_core->easy))
        m_core->loop->drop(*m_core);
    m_core->owner = nullptr;
}

bool Transfer::Running() const
{
    return m_core->loop && m_core->owner == this && !m_core->ended;
}

Session::Session(QObject *parent)
    : QObject(parent), m_loop(std::make_unique<Loop>(this))
{
}

Session::~Session() { m_loop.reset(); }

void Session::SetMaxConnections(int n)
{
    curl_multi_setopt(m_loop->multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, long(qMax(0, n)));
}

Transfer *Session::Start(const Request &request, QObject *parent)
{
    auto *transfer = new Transfer(request, parent);
    m_loop->start(transfer->m_core);
    return transfer;
}

} // namespace fetch

#include "moc_Transfer.cpp"
