#include "FetchPolicy.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace fetch {

namespace {
double g_scale = 1.0;
// What a reply keeps of bytes not read yet.
constexpr qint64 kReplyBufferBytes = 256 * 1024;
} // namespace

void SetTimeScale(double scale) { g_scale = scale < 0 ? 0 : scale; }
double TimeScale() { return g_scale; }
int ScaledMs(int ms) { return int(qBound<qint64>(1, qint64(ms * g_scale + 0.5), qint64(INT_MAX))); }

QString StopText(Stop stop)
{
    switch (stop) {
    case Stop::None: break;
    case Stop::NoByte: return QStringLiteral("no answer");
    case Stop::Deadline: return QStringLiteral("no complete answer in time");
    case Stop::TooLarge: return QStringLiteral("reply too large");
    }
    return QString();
}

Guard::Guard(QObject *parent)
    : QObject(parent)
{
    for (QTimer *t : {&m_noByte, &m_deadline}) {
        t->setSingleShot(true);
        t->setTimerType(Qt::PreciseTimer);   // never before its time
    }
    connect(&m_noByte, &QTimer::timeout, this, [this] { stop(Stop::NoByte); });
    connect(&m_deadline, &QTimer::timeout, this, [this] { stop(Stop::Deadline); });
}

Guard::~Guard() { unwatch(); }

void Guard::Begin(const Limits &limits)
{
    unwatch();
    m_limits = limits;
    m_stop = Stop::None;
    m_deadline.start(ScaledMs(limits.deadlineMs));
}

void Guard::Watch(QNetworkReply *reply)
{
    unwatch();
    m_reply = reply;
    m_bytes = 0;
    if (m_stop != Stop::None) {
        reply->abort();
        return;
    }
    reply->setReadBufferSize(kReplyBufferBytes);
    connect(reply, &QNetworkReply::readyRead, this, [this] { heard(); });
    connect(reply, &QNetworkReply::downloadProgress, this, [this] { heard(); });
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
        heard();
        const QVariant length = m_reply ? m_reply->header(QNetworkRequest::ContentLengthHeader) : QVariant();
        if (length.isValid() && length.toLongLong() > m_limits.maxBytes)
            stop(Stop::TooLarge);
    });
    m_noByte.start(ScaledMs(kNoByteTimeoutMs));
}

bool Guard::Take(qint64 n)
{
    if (m_stop != Stop::None)
        return false;
    m_bytes += n;
    if (m_bytes <= m_limits.maxBytes)
        return true;
    stop(Stop::TooLarge);
    return false;
}

void Guard::End()
{
    m_noByte.stop();
    m_deadline.stop();
    unwatch();
}

void Guard::heard()
{
    if (m_reply && m_stop == Stop::None)
        m_noByte.start(ScaledMs(kNoByteTimeoutMs));
}

void Guard::stop(Stop why)
{
    if (m_stop != Stop::None)
        return;
    m_stop = why;
    m_noByte.stop();
    m_deadline.stop();
    QNetworkReply *reply = m_reply;
    unwatch();
    if (reply)
        reply->abort();   // its finished() comes from within
}

void Guard::unwatch()
{
    if (m_reply)
        m_reply->disconnect(this);
    m_reply = nullptr;
}

} // namespace fetch
