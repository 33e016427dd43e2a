#include "ComDataPacket.h"

#include <QLoggingCategory>
#include <QMetaObject>

namespace platform {

Q_LOGGING_CATEGORY(lcSplitter, "port.splitter")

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
    m_buffer.clear();
    m_inPacket = false;
    m_pending.clear();
}

void TComDataPacket::RxBuf(const char *data, int size)
{
    m_buffer.append(data, size);
    for (;;) {
        if (!m_inPacket) {
            const qsizetype start = m_buffer.indexOf(StartString);
            if (start < 0) {
                // Keep a possible partial start string at the end only.
                m_buffer = m_buffer.right(StartString.size() - 1);
                break;
            }
            m_buffer.remove(0, start + StartString.size());
            m_inPacket = true;
        }
        const qsizetype stop = m_buffer.indexOf(StopString);
        if (stop < 0) {
            if (m_buffer.size() >= MaxBufferSize) {
                m_buffer.clear();
                m_inPacket = false;
            }
            break;
        }
        if (stop >= MaxBufferSize) {
            // Too long to be a packet: drop it and look for the next start.
            m_buffer.remove(0, stop + StopString.size());
            m_inPacket = false;
            continue;
        }
        m_pending.push_back(m_buffer.left(stop));
        m_buffer.remove(0, stop + StopString.size());
        m_inPacket = false;
        if (MaxPending > 0 && int(m_pending.size()) > MaxPending) {
            m_pending.pop_front();
            // Logged at 1, 2, 4, 8... drops: a stream that keeps the handlers
            // busy must not flood the log as well.
            ++m_dropped;
            if ((m_dropped & (m_dropped - 1)) == 0)
                qCWarning(lcSplitter, "%lld received packets dropped: the packet handlers are busy", m_dropped);
        }
    }
    schedule();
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
        // Once the ceiling is reached, every handler returns before the next
        // packet starts: a stream of packets whose handlers wait would
        // otherwise keep the outer handlers from ever returning.
        if (++m_depth == MaxNesting)
            m_draining = true;
        // The next packet may arrive while this handler waits.
        schedule();
        if (OnPacket)
            OnPacket(packet);
        if (--m_depth == 0)
            m_draining = false;
    }
}

} // namespace platform
