#include "ComDataPacket.h"

#include <QMetaObject>

namespace platform {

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
        QMetaObject::invokeMethod(this, &TComDataPacket::deliverOne, Qt::QueuedConnection);
    }
}

void TComDataPacket::deliverOne()
{
    if (m_pending.empty())
        return;
    const QByteArray packet = std::move(m_pending.front());
    m_pending.pop_front();
    if (OnPacket)
        OnPacket(packet);
}

} // namespace platform
