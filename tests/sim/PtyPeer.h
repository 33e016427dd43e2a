#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class QSocketNotifier;
class QTimer;

namespace sim {

// The far end of a pseudo-terminal: the program opens the slave device (or a
// stable symlink to it), the simulated boards read and write the master.
class PtyPeer : public QObject {
    Q_OBJECT
public:
    // `linkPath`: when set, a symlink to the slave device that survives reopening.
    explicit PtyPeer(const QString &linkPath = QString(), QObject *parent = nullptr);
    ~PtyPeer() override;

    bool Open();
    // Closes the master: the line is lost for the program.
    void Close();
    bool IsOpen() const { return m_master >= 0; }

    // The device the program opens: the symlink when there is one.
    QString DevicePath() const { return m_linkPath.isEmpty() ? m_slavePath : m_linkPath; }
    QString SlavePath() const { return m_slavePath; }

    bool Write(const QByteArray &bytes);
    // Line speed the program set on the slave (bits per second, 0 unknown).
    int LineSpeed() const;
    int StopBits() const;

    // Reads what is waiting now (for tests that poll without an event loop).
    QByteArray ReadAvailable();

    // Lets the events run until everything the program wrote to the line so
    // far has arrived (false after `ms`): a mark written on the program's side
    // of the line behind it comes out after it. The mark reaches no one. True
    // at once while the line is closed.
    bool ReadAllWritten(int ms = 5000);

    std::function<void(const QByteArray &)> OnBytes;
    // When the piece OnBytes hears now came off the line, on the monotonic
    // clock of QElapsedTimer::msecsSinceReference().
    qint64 ArrivedAtMs() const { return m_arrivedAtMs; }

    // Reads the line on a thread of its own from now on, so that ArrivedAtMs
    // tells when the bytes came, not when this thread's event loop got round
    // to them: the program under test runs on this thread, and a wait of its
    // own may hold the loop for longer than the pause a test measures.
    // OnBytes is still called on this thread, in order.
    void ReadOnOwnThread();

    // Paces both directions as a serial line of this many bytes a second
    // would (0: as fast as the terminal goes): a piece arrives once its last
    // byte has crossed the wire.
    void SetPacing(int bytesPerSecond) { m_pacing = bytesPerSecond; }

private:
    struct Paced {
        qint64 dueNs = 0;
        QByteArray bytes;
        bool inbound = false;
    };
    void onReadable();
    void takeRead();
    void stopReader();
    void arrived(QByteArray bytes);
    bool writeNow(const QByteArray &bytes);
    void pace(const QByteArray &bytes, bool inbound);
    void releaseDue();

    QString m_linkPath;
    QString m_slavePath;
    int m_master = -1;
    int m_slaveKeep = -1; // keeps the slave side alive so the master never sees a hang-up
    QSocketNotifier *m_notifier = nullptr;
    int m_pacing = 0;
    qint64 m_wireFreeNs[2] = {0, 0};   // outbound, inbound
    std::deque<Paced> m_paced;
    QElapsedTimer m_clock;
    QTimer *m_paceTimer = nullptr;
    int m_marksUnderway = 0;
    QByteArray m_heldBack;   // the start of a mark, perhaps
    qint64 m_arrivedAtMs = 0;
    // The reading thread and what it read, stamped, for this thread.
    struct Read {
        qint64 atMs = 0;
        QByteArray bytes;
    };
    std::thread m_reader;
    std::atomic<bool> m_readerStop{false};
    std::mutex m_readLock;
    std::deque<Read> m_read;
};

} // namespace sim
