#pragma once

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QIODevice;
class QThread;

// The raw data log: every packet text the frame receiver is handed, one a
// line ended by a carriage return, and the reader that plays such a file
// back line by line.
namespace nav {

class RawLog {
public:
    // Creates `path` (replacing a file of that name); false when it cannot.
    bool Open(const QString &path);
    void Close();
    bool IsOpen() const { return m_file.isOpen(); }
    QString Path() const { return m_file.fileName(); }
    // Why the last open or write failed, in the system's words.
    QString ErrorText() const { return m_error; }
    // Appends the text and a carriage return while open. A write that fails
    // (a full disk) closes the log with the whole lines before it kept, and
    // answers false; otherwise true.
    bool WriteRawLog(const QByteArray &text);

private:
    QFile m_file;
    qint64 m_size = 0;
    QString m_error;
};

// Hands each line of the raw log at `path` to `packet`, in file order. Only
// a regular file is read: a FIFO, device or folder is refused at once. False
// with `error` set when the file cannot be opened or read to its end (the
// lines before the failure are handed on).
// A `stop` set meanwhile ends the reading at the next line (true: no failure).
bool PlayRawLog(const QString &path, const std::function<void(const QByteArray &)> &packet, QString *error,
                const std::atomic<bool> *stop = nullptr);

// Plays a raw log back beside the event loop: a thread of its own reads the
// file and cuts its lines, and the event loop hands them on in file order,
// one slice of time after the other, without delay between them. The window,
// the link and the logs go on meanwhile, and a large log no longer stops
// them until its last line. One playback at a time.
class RawLogPlayback : public QObject {
    Q_OBJECT
public:
    // The longest run of lines handed on before the event loop has its turn.
    static constexpr int kSliceMs = 20;
    // The most bytes of lines read ahead of those handed on.
    static constexpr qint64 kMaxAheadBytes = 1 << 20;

    explicit RawLogPlayback(QObject *parent = nullptr);
    // Stops a playback still running: nothing is heard after.
    ~RawLogPlayback() override;

    using Packet = std::function<void(const QByteArray &line)>;
    // Starts playing `path`, each line to `packet`; false while one plays.
    bool Start(const QString &path, Packet packet);
    // Ends a playback still running: no further line is handed on, the
    // reading ends, and Finished is not emitted.
    void Stop();
    bool Running() const { return m_thread != nullptr; }

signals:
    // From the event loop, once every line was handed on or the reading
    // failed (`error` says why; the lines before the failure were handed on).
    void Finished(const QString &path, const QString &error);

private:
    struct Shared;
    void handOn();

    std::shared_ptr<Shared> m_shared;
    QThread *m_thread = nullptr;
    Packet m_packet;
    QString m_path;
    bool m_handing = false;   // handOn runs (a line's receiver may wait and let events in)
};

// Lines of a raw log: a line ends at a carriage return, a line feed or both;
// empty lines are skipped. A line that reaches the packet splitter's limit
// is dropped whole, as the port would drop such a packet. Reads in blocks,
// never the whole file.
class RawLogReader {
public:
    // The splitter's buffer: a packet text this long or longer never arrives.
    static constexpr int kMaxLine = 2048;

    // Reads at most `limit` bytes when one is given: a file written while it
    // is played (the raw log itself) is played as it was at the start. A
    // `stop` set meanwhile ends the reading before the next block, also
    // inside a line (a file without line ends is read in blocks too).
    explicit RawLogReader(QIODevice *device, qint64 limit = -1, const std::atomic<bool> *stop = nullptr)
        : m_device(device), m_left(limit), m_stop(stop)
    {
    }
    // The next line; false at the end, or once the device cannot be read
    // (the line it cut is not handed on).
    bool Next(QByteArray &line);
    int DroppedLines() const { return m_dropped; }
    // Why the device could not be read to its end; empty when it was.
    const QString &ErrorText() const { return m_error; }

private:
    bool fill();

    QIODevice *m_device;
    qint64 m_left;   // bytes still to read; negative: up to the end
    const std::atomic<bool> *m_stop;
    bool m_stopped = false;
    QByteArray m_block;
    qsizetype m_at = 0;
    bool m_started = false;
    int m_dropped = 0;
    QString m_error;
};

} // namespace nav
