#pragma once

#include "ComPort.h"

#include <QByteArray>
#include <QObject>

#include <deque>
#include <functional>

namespace platform {

// The packet splitter: cuts the received text into packets from a start
// string to a stop string (both removed). Text in front of a start string is
// dropped; when MaxBufferSize or more characters collect without completing a
// packet, the collected text is dropped.
//
// Packets are cut inside the port's read, but delivered one by one from queued
// calls: a packet handler may wait (processing events) and the next packets are
// then delivered inside that wait. That nesting has a ceiling: at most
// MaxNesting handlers run at once, and once that many do, no packet starts
// until they have all returned. Packets wait meanwhile; at most MaxPending
// packets wait, the oldest are dropped first.
//
// Detaching the splitter from its port drops the collected text and every
// packet not yet delivered: what was cut before belongs to the old owner.
class TComDataPacket : public QObject, public ComLink {
    Q_OBJECT
public:
    explicit TComDataPacket(QObject *parent = nullptr);
    ~TComDataPacket() override;

    QByteArray StartString = "#";
    QByteArray StopString = "\r";
    int MaxBufferSize = 2048;
    int MaxNesting = 0;      // handlers running at once; 0: no limit
    int MaxPending = 256;    // packets waiting for delivery

    std::function<void(const QByteArray &packet)> OnPacket;

    void RxBuf(const char *data, int size) override;
    // Drops the collected text and undelivered packets.
    void ResetBuffer();
    int PendingPackets() const { return int(m_pending.size()); }
    // Handlers running now, and packets dropped because too many waited.
    int Nesting() const { return m_depth; }
    long long DroppedPackets() const { return m_dropped; }

protected:
    void PortDetached() override { ResetBuffer(); }

private:
    bool mayDeliver() const;
    void schedule();
    void deliverPending();

    QByteArray m_buffer;
    bool m_inPacket = false;
    std::deque<QByteArray> m_pending;
    bool m_posted = false;
    int m_depth = 0;
    bool m_draining = false;   // the ceiling was reached: no packet starts until all handlers returned
    long long m_dropped = 0;
};

} // namespace platform
