#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>

class QIODevice;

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
bool PlayRawLog(const QString &path, const std::function<void(const QByteArray &)> &packet, QString *error);

// Lines of a raw log: a line ends at a carriage return, a line feed or both;
// empty lines are skipped. A line that reaches the packet splitter's limit
// is dropped whole, as the port would drop such a packet. Reads in blocks,
// never the whole file.
class RawLogReader {
public:
    // The splitter's buffer: a packet text this long or longer never arrives.
    static constexpr int kMaxLine = 2048;

    explicit RawLogReader(QIODevice *device) : m_device(device) {}
    // The next line; false at the end, or once the device cannot be read
    // (the line it cut is not handed on).
    bool Next(QByteArray &line);
    int DroppedLines() const { return m_dropped; }
    // Why the device could not be read to its end; empty when it was.
    const QString &ErrorText() const { return m_error; }

private:
    bool fill();

    QIODevice *m_device;
    QByteArray m_block;
    qsizetype m_at = 0;
    bool m_started = false;
    int m_dropped = 0;
    QString m_error;
};

} // namespace nav
