#pragma once

#include "ComPort.h"

#include <QByteArray>
#include <QObject>

#include <deque>
#include <functional>
#include <vector>

namespace platform {

// The packet splitter: cuts the received text into packets from a start
// string to a stop string (both removed). Text in front of a start string is
// dropped; when MaxBufferSize characters have collected after a start string
// without completing a packet, the collected text is dropped and the splitter
// looks for the next start string from the character that follows. The bytes
// are looked at once, as they come: how the text is split into reads does not
// change the packets.
//
// A read that completes one packet while no packet handler runs and none waits
// hands it over at once, inside the read. Otherwise packets are queued and
// delivered one by one from queued calls: a packet handler may wait
// (processing events) and the next packets are then delivered inside that
// wait, in order. That nesting has a ceiling: at most MaxNesting handlers run
// at once, and once that many do, no packet starts until they have all
// returned. Packets wait meanwhile; at most MaxPending packets wait, the
// oldest are dropped first.
//
// A handler that keeps the packet keeps a copy of it (copying the QByteArray
// is enough).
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

    void RxBuf(const char *data, int size) final;
    // Drops the collected text and undelivered packets.
    void ResetBuffer();
    int PendingPackets() const { return int(m_pending.size()); }
    // Handlers running now, and packets dropped because too many waited.
    int Nesting() const { return m_depth; }
    long long DroppedPackets() const { return m_dropped; }

protected:
    void PortDetached() override { ResetBuffer(); }
    // Cuts the bytes; RxAct hands over what they completed.
    void RxTake(const char *data, int size) final;
    void RxAct() final;

private:
    // A packet is complete: kept for handing over at once, or queued.
    void cut(const char *packet, int size);
    void enqueue(QByteArray packet);
    bool mayDeliver() const;
    void schedule();
    void deliverPending();
    void run(const QByteArray &packet);

    // Appends to m_text.
    void keep(const char *data, qsizetype size);

    // After a start string: the text collected so far (a packet begun in an
    // earlier read). Before one: the end of the text looked at, as long as it
    // may be the beginning of a start string.
    std::vector<char> m_text;
    qsizetype m_textSize = 0;
    bool m_inPacket = false;
    // The one packet a read completed, to be handed over at once; its
    // allocation is reused as long as no handler kept a copy.
    QByteArray m_ready;
    bool m_haveReady = false;
    std::deque<QByteArray> m_pending;
    bool m_posted = false;
    int m_depth = 0;
    bool m_draining = false;   // the ceiling was reached: no packet starts until all handlers returned
    long long m_dropped = 0;
};

} // namespace platform
