#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class QSocketNotifier;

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

    std::function<void(const QByteArray &)> OnBytes;

private:
    void onReadable();

    QString m_linkPath;
    QString m_slavePath;
    int m_master = -1;
    int m_slaveKeep = -1; // keeps the slave side alive so the master never sees a hang-up
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace sim
