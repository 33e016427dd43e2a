#include "RawLog.h"
#include "LogFile.h"

#include "platform/FileState.h"
#include "platform/RegularFile.h"
#include "platform/TextLines.h"

#include <QElapsedTimer>
#include <QIODevice>
#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

namespace nav {

bool RawLog::Open(const QString &path)
{
    Close();
    m_error.clear();
    m_size = 0;
    m_file.setFileName(path);
    if (m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return true;
    m_error = m_file.errorString();
    return false;
}

void RawLog::Close()
{
    if (m_file.isOpen())
        m_file.close();
}

bool RawLog::WriteRawLog(const QByteArray &text)
{
    if (!m_file.isOpen())
        return true;
    const QByteArray line = text + '\r';
    if (WriteAll(m_file.handle(), line, &m_error)) {
        m_size += line.size();
        return true;
    }
    // A cut packet text would play back as a broken one.
    CutBack(m_file.handle(), m_size);
    Close();
    return false;
}

bool PlayRawLog(const QString &path, const std::function<void(const QByteArray &)> &packet, QString *error,
                const std::atomic<bool> *stop)
{
    QFile in;
    if (!platform::OpenRegularFile(in, path, error))
        return false;
    const std::optional<platform::FileState> before = platform::FileStateOf(in.handle());
    if (const QString fault = platform::TextCodingFault(in.peek(4)); !fault.isEmpty()) {
        if (error)
            *error = fault;
        return false;
    }
    // The lines handed on may be logged to this very file: what is added
    // meanwhile is not played again.
    RawLogReader reader(&in, before ? before->size : -1, stop);
    QByteArray line;
    const auto stopped = [stop] { return stop && stop->load(std::memory_order_relaxed); };
    while (!stopped() && reader.Next(line))
        packet(line);
    if (stopped())
        return true;
    // The packets played are shown; a read that ended early is said.
    QString why = reader.ErrorText();
    if (why.isEmpty() && in.error() != QFileDevice::NoError)
        why = in.errorString();
    else if (why.isEmpty() && !platform::UnchangedSince(before, in.handle(), path))
        why = platform::ChangedWhileReadReason();
    if (!why.isEmpty() && error)
        *error = why;
    return why.isEmpty();
}

// What the reading thread and the event loop share, under its mutex.
struct RawLogPlayback::Shared {
    std::mutex mutex;
    std::condition_variable roomAhead;   // the event loop took lines, or the playback stops
    std::deque<QByteArray> lines;
    qint64 aheadBytes = 0;
    bool readEnded = false;
    bool loopWaits = true;   // the event loop has handed on every line read and waits for more
    QString error;
    std::atomic<bool> stop{false};
};

RawLogPlayback::RawLogPlayback(QObject *parent)
    : QObject(parent)
{
}

RawLogPlayback::~RawLogPlayback() { Stop(); }

bool RawLogPlayback::Start(const QString &path, Packet packet)
{
    if (m_thread)
        return false;
    m_shared = std::make_shared<Shared>();
    m_packet = std::move(packet);
    m_path = path;
    const std::shared_ptr<Shared> shared = m_shared;
    // The lines are wanted by the event loop: it is woken when it waits for them.
    const auto wake = [this] { QMetaObject::invokeMethod(this, &RawLogPlayback::handOn, Qt::QueuedConnection); };
    m_thread = QThread::create([shared, path, wake] {
        QString error;
        PlayRawLog(path, [&](const QByteArray &line) {
            std::unique_lock lock(shared->mutex);
            shared->roomAhead.wait(lock, [&] { return shared->aheadBytes < kMaxAheadBytes || shared->stop; });
            shared->lines.push_back(line);
            shared->aheadBytes += line.size();
            if (std::exchange(shared->loopWaits, false))
                wake();
        }, &error, &shared->stop);
        std::lock_guard lock(shared->mutex);
        shared->readEnded = true;
        shared->error = error;
        wake();
    });
    m_thread->start();
    return true;
}

void RawLogPlayback::Stop()
{
    if (!m_thread)
        return;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->stop = true;
    }
    m_shared->roomAhead.notify_all();
    // At most one block's read away.
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_shared.reset();
    m_packet = {};
}

// Hands on the lines read, in file order, for a slice of time; then the
// event loop has its turn and the next slice follows.
void RawLogPlayback::handOn()
{
    // A receiver that waits lets events in: the outer call goes on in order.
    if (m_handing || !m_thread)
        return;
    m_handing = true;
    const std::shared_ptr<Shared> shared = m_shared;
    QElapsedTimer slice;
    slice.start();
    bool ended = false;
    // Its own copy: a line handed on may stop the playback.
    const Packet packet = m_packet;
    for (;;) {
        std::deque<QByteArray> lines;
        {
            std::lock_guard lock(shared->mutex);
            const size_t n = std::min<size_t>(shared->lines.size(), 64);
            for (size_t i = 0; i < n; ++i) {
                shared->aheadBytes -= shared->lines.front().size();
                lines.push_back(std::move(shared->lines.front()));
                shared->lines.pop_front();
            }
            if (lines.empty()) {
                ended = shared->readEnded;
                shared->loopWaits = !ended;
            }
        }
        if (lines.empty())
            break;
        shared->roomAhead.notify_one();
        for (const QByteArray &line : lines) {
            if (shared->stop)
                break;
            packet(line);
        }
        if (shared->stop)
            break;
        if (slice.elapsed() >= kSliceMs) {
            QMetaObject::invokeMethod(this, &RawLogPlayback::handOn, Qt::QueuedConnection);
            break;
        }
    }
    m_handing = false;
    // A playback started while a line was handed on was told of its lines
    // then, and waits for the turn it could not have.
    if (m_shared && m_shared != shared) {
        QMetaObject::invokeMethod(this, &RawLogPlayback::handOn, Qt::QueuedConnection);
        return;
    }
    if (!ended || shared->stop)
        return;
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_packet = {};
    emit Finished(m_path, shared->error);
}

bool RawLogReader::fill()
{
    if (m_at < m_block.size())
        return true;
    if (m_stop && m_stop->load(std::memory_order_relaxed)) {
        m_stopped = true;
        return false;
    }
    m_block.resize(m_left < 0 ? 64 * 1024 : std::min<qint64>(64 * 1024, m_left));
    const qint64 got = m_block.isEmpty() ? 0 : m_device->read(m_block.data(), m_block.size());
    if (got > 0 && m_left > 0)
        m_left -= got;
    // A read that fails is no end of the file.
    if (got < 0)
        m_error = m_device->errorString();
    m_block.resize(std::max<qint64>(got, 0));
    m_at = 0;
    // A byte order mark in front is no part of the first packet.
    if (!m_started && m_block.startsWith(platform::kUtf8ByteOrderMark))
        m_at = platform::kUtf8ByteOrderMark.size();
    m_started = true;
    return m_at < m_block.size() || (got > 0 && fill());
}

bool RawLogReader::Next(QByteArray &line)
{
    line.clear();
    bool tooLong = false;
    while (fill()) {
        const char c = m_block.at(m_at++);
        // CR, LF or both end a line; the empty "lines" between them are none.
        if (c == '\r' || c == '\n') {
            if (tooLong) {
                ++m_dropped;
                tooLong = false;
            } else if (!line.isEmpty()) {
                return true;
            }
            continue;
        }
        if (tooLong)
            continue;
        if (line.size() + 1 >= kMaxLine) {
            tooLong = true;
            line.clear();
            continue;
        }
        line += c;
    }
    if (tooLong)
        ++m_dropped;
    // A line cut by a failure or a stop is none.
    if (!m_error.isEmpty() || m_stopped)
        line.clear();
    return !line.isEmpty();
}

} // namespace nav
