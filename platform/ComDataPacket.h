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
// then delivered inside that wait.
class TComDataPacket : public QObject, public ComLink {
    Q_OBJECT
public:
    explicit TComDataPacket(QObject *parent = nullptr);
    ~TComDataPacket() override;

    QByteArray StartString = "#";
    QByteArray StopString = "\r";
    int MaxBufferSize = 2048;

    std::function<void(const QByteArray &packet)> OnPacket;


    void RxBuf(const char *data, int size) override;
    // Drops the collected text and undelivered packets.
    void ResetBuffer();
    int PendingPackets() const { return int(m_pending.size()); }

private:
    void deliverOne();

    QByteArray m_buffer;
    bool m_inPacket = false;
    std::deque<QByteArray> m_pending;
};

} // namespace platform
