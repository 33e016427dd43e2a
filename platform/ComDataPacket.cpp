#include "ComDataPacket.h"

#include "DataPath.h"

#include <QLoggingCategory>
#include <QMetaObject>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace platform {

Q_LOGGING_CATEGORY(lcSplitter, "port.splitter")

namespace {

// Where `needle` ends in the text `head` followed by `tail`, looking only at
// occurrences that end in `tail` (those inside `head` were looked for when it
// came): the position just behind it in the joined text, or -1. Only the
// first `tailSize` characters of tail are looked at.
qsizetype findEnd(const QByteArray &needle, const char *head, qsizetype h, const char *tail, qsizetype tailSize)
{
    const qsizetype n = needle.size();
    if (n == 1) {
        const void *at = std::memchr(tail, needle[0], std::size_t(tailSize));
        return at ? h + (static_cast<const char *>(at) - tail) + 1 : -1;
    }
    // Occurrences that begin in head and end in tail.
    for (qsizetype i = std::max<qsizetype>(0, h - (n - 1)); i < h; ++i) {
        const qsizetype inHead = h - i;
        if (n - inHead > tailSize)
            continue;
        if (std::memcmp(head + i, needle.constData(), std::size_t(inHead)) == 0
            && std::memcmp(tail, needle.constData() + inHead, std::size_t(n - inHead)) == 0)
            return i + n;
    }
    const std::size_t at = std::string_view(tail, std::size_t(tailSize)).find(std::string_view(needle.constData(), std::size_t(n)));
    return at == std::string_view::npos ? -1 : h + qsizetype(at) + n;
}

} // namespace

TComDataPacket::TComDataPacket(QObject *parent)
    : QObject(parent)
{
}

TComDataPacket::~TComDataPacket()
{
    SetComPort(nullptr);
}

void TComDataPacket::ResetBuffer()
{
    m_textSize = 0;
    m_inPacket = false;
    m_haveReady = false;
    m_pending.clear();
}

void TComDataPacket::keep(const char *data, qsizetype size)
{
    if (size <= 0)
        return;
    const qsizetype need = m_textSize + size;
    if (need > qsizetype(m_text.size()))
        m_text.resize(std::size_t(std::max<qsizetype>(need, qsizetype(MaxBufferSize) + 1)));
    std::memcpy(m_text.data() + m_textSize, data, std::size_t(size));
    m_textSize = need;
}

void TComDataPacket::RxBuf(const char *data, int size)
{
    // A byte by itself (a line read byte by byte) that neither starts nor
    // ends a packet nor reaches the limit: nothing to cut, nothing to hand over.
    if (size == 1 && StartString.size() == 1 && StopString.size() == 1 && !m_haveReady && m_pending.empty()) {
        if (!m_inPacket && *data != StartString[0])
            return;
        if (m_inPacket && *data != StopString[0] && m_textSize + 1 < MaxBufferSize
            && m_textSize < qsizetype(m_text.size())) {
            m_text[std::size_t(m_textSize++)] = *data;
            return;
        }
    }
    RxTake(data, size);
    RxAct();
}

void TComDataPacket::RxTake(const char *data, int size)
{
    // Neither string may be empty: an empty one would match everywhere.
    if (StartString.isEmpty() || StopString.isEmpty())
        return;
    const qsizetype limit = std::max(MaxBufferSize, 1);
    qsizetype pos = 0;
    while (pos < size) {
        const char *rest = data + pos;
        const qsizetype restSize = size - pos;
        if (!m_inPacket) {
            // m_text: the end of the text looked at, as long as it may be the
            // beginning of a start string.
            const qsizetype end = findEnd(StartString, m_text.data(), m_textSize, rest, restSize);
            if (end < 0) {
                const qsizetype keepCount = std::min<qsizetype>(StartString.size() - 1, m_textSize + restSize);
                const qsizetype fromRest = std::min(keepCount, restSize);
                const qsizetype fromText = keepCount - fromRest;
                if (fromText > 0)
                    std::memmove(m_text.data(), m_text.data() + m_textSize - fromText, std::size_t(fromText));
                m_textSize = fromText;
                keep(rest + restSize - fromRest, fromRest);
                return;
            }
            pos += end - m_textSize;
            m_textSize = 0;
            m_inPacket = true;
            continue;
        }
        // m_text: what was collected of the packet so far; a stop string may
        // have begun at its end. The text is dropped once `limit` characters
        // have collected without a stop string completing: a stop string
        // that ends at the limit still completes the packet.
        const qsizetype had = m_textSize;
        const qsizetype end = findEnd(StopString, m_text.data(), had, rest, std::min(restSize, limit - had));
        if (end >= 0) {
            const qsizetype length = end - StopString.size();
            if (had == 0) {
                cut(rest, int(length));
            } else {
                if (length > had)
                    keep(rest, length - had);
                else
                    m_textSize = length;
                cut(m_text.data(), int(length));
            }
            pos += end - had;
            m_textSize = 0;
            m_inPacket = false;
            continue;
        }
        if (had + restSize >= limit) {
            // Too long to be a packet: drop it and look for the next start
            // from the character behind the limit.
            pos += limit - had;
            m_textSize = 0;
            m_inPacket = false;
            continue;
        }
        keep(rest, restSize);
        return;
    }
}

void TComDataPacket::cut(const char *packet, int size)
{
    // The first packet of a read, with nothing running or waiting, may go at
    // once: it is kept in m_ready until the read has been taken by every link.
    if (!m_haveReady && m_pending.empty() && m_depth == 0) {
        m_ready.resize(size);   // reallocates only when a handler kept the last one
        if (size > 0)
            std::memcpy(m_ready.data(), packet, std::size_t(size));
        m_haveReady = true;
        return;
    }
    // A second packet in the same read: both are queued, so that a first
    // handler that waits sees the second inside its wait.
    if (m_haveReady) {
        m_haveReady = false;
        enqueue(QByteArray(m_ready.constData(), m_ready.size()));
    }
    enqueue(QByteArray(packet, size));
}

void TComDataPacket::enqueue(QByteArray packet)
{
    m_pending.push_back(std::move(packet));
    if (MaxPending > 0 && int(m_pending.size()) > MaxPending) {
        m_pending.pop_front();
        // Logged at 1, 2, 4, 8... drops: a stream that keeps the handlers
        // busy must not flood the log as well.
        ++m_dropped;
        if ((m_dropped & (m_dropped - 1)) == 0)
            qCWarning(lcSplitter, "%lld received packets dropped: the packet handlers are busy", m_dropped);
    }
}

void TComDataPacket::RxAct()
{
    if (!m_haveReady && m_pending.empty())
        return;
    if (m_haveReady) {
        m_haveReady = false;
        if (m_pending.empty() && m_depth == 0)
            run(m_ready);
        else
            enqueue(QByteArray(m_ready.constData(), m_ready.size()));
    }
    // Packets that came while it ran, or that this read queued.
    schedule();
}

void TComDataPacket::run(const QByteArray &packet)
{
    // Once the ceiling is reached, every handler returns before the next
    // packet starts: a stream of packets whose handlers wait would otherwise
    // keep the outer handlers from ever returning.
    if (++m_depth == MaxNesting)
        m_draining = true;
    // The next packet may arrive while this handler waits.
    schedule();
    if (OnPacket) {
        const DataPathHandler inHandler("the packet handler (TComDataPacket::OnPacket)");
        OnPacket(packet);
    }
    if (--m_depth == 0)
        m_draining = false;
}

bool TComDataPacket::mayDeliver() const
{
    return m_depth == 0 || (!m_draining && (MaxNesting <= 0 || m_depth < MaxNesting));
}

void TComDataPacket::schedule()
{
    // One queued call at a time: it delivers every packet that may start.
    if (m_posted || m_pending.empty() || !mayDeliver())
        return;
    m_posted = true;
    QMetaObject::invokeMethod(this, &TComDataPacket::deliverPending, Qt::QueuedConnection);
}

void TComDataPacket::deliverPending()
{
    m_posted = false;
    // A packet that may not start now is taken up by the outermost handler's
    // loop here, when the handlers above it have returned.
    while (!m_pending.empty() && mayDeliver()) {
        const QByteArray packet = std::move(m_pending.front());
        m_pending.pop_front();
        run(packet);
    }
}

} // namespace platform

#include "moc_ComDataPacket.cpp"
