/*
 * Plays the board side of a pseudo-terminal. Open makes a raw master/slave pair, keeps the slave
 * open and points an optional symlink at it. The master is read either by a socket notifier on
 * this thread or, after ReadOnOwnThread, by a polling thread that stamps each piece and hands it
 * back through a locked queue. With pacing set, writes and arrivals share one queue ordered by the
 * time their last byte would clear a wire of that speed, and a single-shot timer releases them.
 * Every arrival ends in arrived(), which strips the marks ReadAllWritten injected before OnBytes
 * hears the rest.
 */
#include "PtyPeer.h"

#include "../support/WaitUntil.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace sim {

namespace {
// msecsSinceReference reads the monotonic clock itself rather than time since start(), so stamps
// taken on either thread compare directly.
qint64 nowMs()
{
    QElapsedTimer t;
    t.start();
    return t.msecsSinceReference();
}
} // namespace

PtyPeer::PtyPeer(const QString &linkPath, QObject *parent)
    : QObject(parent)
    , m_linkPath(linkPath)
{
}

PtyPeer::~PtyPeer()
{
    Close();
    if (!m_linkPath.isEmpty())
        QFile::remove(m_linkPath);
}

bool PtyPeer::Open()
{
    // A second Open keeps the pair that is already open.
    if (m_master >= 0)
        return true;
    int master = -1, slave = -1;
    char name[256] = {};
    termios tio{};
    cfmakeraw(&tio);
    // Raw mode keeps the terminal from altering bytes. The master is then made non-blocking, so
    // the read loops stop at "nothing more" instead of waiting.
    if (::openpty(&master, &slave, name, &tio, nullptr) != 0)
        return false;
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    m_master = master;
    m_slaveKeep = slave;
    m_slavePath = QString::fromLocal8Bit(name);
    if (!m_linkPath.isEmpty()) {
        QFile::remove(m_linkPath);
        QFile::link(m_slavePath, m_linkPath);
    }
    m_notifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &PtyPeer::onReadable);
    return true;
}

void PtyPeer::Close()
{
    // The reading thread is stopped before the descriptors close, so it never polls a closed
    // master.
    stopReader();
    if (m_notifier) {
        m_notifier->setEnabled(false);
        // deleteLater, because Close may run from inside the notifier's own activated signal.
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    if (m_slaveKeep >= 0)
        ::close(m_slaveKeep);
    if (m_master >= 0)
        ::close(m_master);
    m_slaveKeep = -1;
    m_master = -1;
    if (!m_linkPath.isEmpty())
        QFile::remove(m_linkPath);
}

bool PtyPeer::Write(const QByteArray &bytes)
{
    if (m_master < 0)
        return false;
    if (m_pacing > 0) {
        pace(bytes, false);
        return true;
    }
    return writeNow(bytes);
}

void PtyPeer::pace(const QByteArray &bytes, bool inbound)
{
    if (!m_clock.isValid())
        m_clock.start();
    if (!m_paceTimer) {
        m_paceTimer = new QTimer(this);
        m_paceTimer->setSingleShot(true);
        m_paceTimer->setTimerType(Qt::PreciseTimer);
        connect(m_paceTimer, &QTimer::timeout, this, &PtyPeer::releaseDue);
    }
    qint64 &free = m_wireFreeNs[inbound ? 1 : 0];
    // The piece starts when its direction's wire is free, or now if the wire is idle, and ends
    // size / rate seconds later. At 1000 bytes/s, 10 bytes on an idle wire at t=0 are due at 10
    // ms, and 10 more sent at once are due at 20 ms.
    free = std::max(free, m_clock.nsecsElapsed()) + bytes.size() * 1000000000LL / m_pacing;
    m_paced.push_back({free, bytes, inbound});
    // A stable sort keeps pieces with equal due times in the order they were queued.
    std::stable_sort(m_paced.begin(), m_paced.end(), [](const Paced &a, const Paced &b) { return a.dueNs < b.dueNs; });
    releaseDue();
}

// Releases every due piece in order, then re-arms the timer for the next one. The delay is rounded
// down to whole milliseconds, so an early wake-up just finds nothing due and re-arms.
void PtyPeer::releaseDue()
{
    while (!m_paced.empty() && m_paced.front().dueNs <= m_clock.nsecsElapsed()) {
        Paced p = std::move(m_paced.front());
        m_paced.pop_front();
        if (!p.inbound) {
            writeNow(p.bytes);
        } else {
            m_arrivedAtMs = nowMs();
            arrived(std::move(p.bytes));
        }
    }
    if (!m_paced.empty() && m_paceTimer)
        m_paceTimer->start(int(std::max<qint64>(0, (m_paced.front().dueNs - m_clock.nsecsElapsed()) / 1000000)));
}

bool PtyPeer::writeNow(const QByteArray &bytes)
{
    if (m_master < 0)
        return false;
    qsizetype done = 0;
    int spins = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        // A full or interrupted master is retried every 0.5 ms, up to about 2000 tries. Any other
        // error, or a zero-byte write, gives false.
        if (n < 0 && (errno == EAGAIN || errno == EINTR) && ++spins < 2000) {
            ::usleep(500);
            continue;
        }
        return false;
    }
    return true;
}

QByteArray PtyPeer::ReadAvailable()
{
    QByteArray out;
    if (m_master < 0)
        return out;
    // While the thread reads, this drains its queue instead of touching the master, so two readers
    // never race for the bytes.
    if (m_reader.joinable()) {
        const std::lock_guard<std::mutex> hold(m_readLock);
        for (const Read &r : m_read)
            out.append(r.bytes);
        m_read.clear();
        return out;
    }
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n <= 0)
            break;
        out.append(buf, n);
    }
    return out;
}

void PtyPeer::onReadable()
{
    // The time is stamped before reading, so ArrivedAtMs reflects the notifier's wake-up, not the
    // end of the read.
    m_arrivedAtMs = nowMs();
    const QByteArray data = ReadAvailable();
    if (!data.isEmpty() && m_pacing > 0)
        pace(data, true);
    else if (!data.isEmpty())
        arrived(data);
}

void PtyPeer::ReadOnOwnThread()
{
    if (m_master < 0 || m_reader.joinable())
        return;
    // The notifier is muted so that only the thread reads the master from now on.
    m_notifier->setEnabled(false);
    m_readerStop = false;
    const int fd = m_master;
    m_reader = std::thread([this, fd] {
        char buf[4096];
        while (!m_readerStop) {
            pollfd p{fd, POLLIN, 0};
            // The 20 ms poll timeout lets the loop notice m_readerStop soon after stopReader sets
            // it.
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0) {
                ::usleep(1000);   // a hang-up reads nothing: no spinning on it
                continue;
            }
            {
                const std::lock_guard<std::mutex> hold(m_readLock);
                m_read.push_back({nowMs(), QByteArray(buf, n)});
            }
            // One queued call per piece, but takeRead drains everything, so later calls may find
            // the queue empty and return.
            QMetaObject::invokeMethod(this, [this] { takeRead(); }, Qt::QueuedConnection);
        }
    });
}

void PtyPeer::takeRead()
{
    for (;;) {
        Read r;
        {
            const std::lock_guard<std::mutex> hold(m_readLock);
            if (m_read.empty())
                return;
            r = std::move(m_read.front());
            m_read.pop_front();
        }
        // Each piece is handed on outside the lock, so OnBytes can run long while the thread keeps
        // queuing.
        m_arrivedAtMs = r.atMs;
        if (m_pacing > 0)
            pace(r.bytes, true);
        else
            arrived(std::move(r.bytes));
    }
}

void PtyPeer::stopReader()
{
    if (!m_reader.joinable())
        return;
    m_readerStop = true;
    // After the join, nothing else touches m_read, and pieces not yet taken are dropped.
    m_reader.join();
    const std::lock_guard<std::mutex> hold(m_readLock);
    m_read.clear();
}

namespace {
// Bytes no program writes in this order.
const QByteArray kWrittenMark = QByteArray::fromHex("00ff5a17e3c4ff0081a5");
} // namespace

void PtyPeer::arrived(QByteArray bytes)
{
    // Only while a mark is awaited is the data searched. Each mark found is removed and counted
    // off, which is what ReadAllWritten waits on.
    if (m_marksUnderway > 0) {
        bytes.prepend(m_heldBack);
        m_heldBack.clear();
        for (qsizetype at; m_marksUnderway > 0 && (at = bytes.indexOf(kWrittenMark)) >= 0;) {
            bytes.remove(at, kWrittenMark.size());
            --m_marksUnderway;
        }
        // A mark cut between two reads: its start waits for the rest.
        for (qsizetype k = std::min(kWrittenMark.size() - 1, bytes.size()); m_marksUnderway > 0 && k > 0; --k) {
            // The longest tail that is a proper start of the mark is held back. For example, if a
            // read ends with the mark's first 3 bytes, those 3 wait to be joined with the next
            // read.
            if (kWrittenMark.startsWith(bytes.right(k))) {
                m_heldBack = bytes.right(k);
                bytes.chop(k);
                break;
            }
        }
    }
    if (!bytes.isEmpty() && OnBytes)
        OnBytes(bytes);
}

bool PtyPeer::ReadAllWritten(int ms)
{
    if (m_slaveKeep < 0)
        return true;   // a closed line carries nothing more
    // The count rises before the write, so even a mark that arrives early is stripped. The mark
    // goes in at the slave side and therefore travels behind everything the program wrote.
    ++m_marksUnderway;
    if (::write(m_slaveKeep, kWrittenMark.constData(), size_t(kWrittenMark.size())) != kWrittenMark.size()) {
        --m_marksUnderway;
        return false;
    }
    // The wait ends once this mark, or any one before it, has been counted off.
    const int before = m_marksUnderway;
    return waitUntil([&] { return m_marksUnderway < before; }, ms);
}

int ReadPtySpeed(int fd, int *stopBits);

int PtyPeer::LineSpeed() const
{
    // ReadPtySpeed, in PtySpeed.cpp, asks the master through termios2 for the speed and stop bits
    // the program set on the slave.
    return m_master < 0 ? 0 : ReadPtySpeed(m_master, nullptr);
}

int PtyPeer::StopBits() const
{
    int bits = 0;
    if (m_master >= 0)
        ReadPtySpeed(m_master, &bits);
    return bits;
}

} // namespace sim

#include "moc_PtyPeer.cpp"
