#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>

class QThread;

namespace hub {

// A scope file read or written on a thread of its own, so that the window,
// the link and the logs go on meanwhile. One job at a time.
class ScopeFileJob : public QObject {
    Q_OBJECT
public:
    // Ends a job still running and waits for it: nothing is heard after.
    ~ScopeFileJob() override;

    void Cancel();
    // Cancel was asked of the job, also after its work had ended.
    bool CancelAsked() const { return m_cancel.load(std::memory_order_relaxed); }
    // Ends a job still running and waits for it; its Finished is never
    // emitted and its result is dropped.
    void Stop();
    bool Running() const { return m_thread != nullptr; }
    const QString &Path() const { return m_path; }
    // How far the job got, of Total() (0 when unknown).
    qint64 Done() const { return m_done.load(std::memory_order_relaxed); }
    qint64 Total() const { return m_total; }

signals:
    // From the event loop, once the job ended (also when cancelled).
    void Finished();

protected:
    explicit ScopeFileJob(QObject *parent = nullptr);
    // Runs `work` on its own thread; false while a job runs. `work` sees
    // the cancel flag and counts in the progress; what it writes to it
    // shares (a job's destruction ends the thread after the derived parts).
    using Work = std::function<void(const std::atomic<bool> &cancel, std::atomic<qint64> &done)>;
    bool start(const QString &path, qint64 total, Work work);
    // The result a finished job left is dropped.
    virtual void dropResult() = 0;

private:
    QString m_path;
    qint64 m_total = 0;
    std::atomic<bool> m_cancel{false};
    std::atomic<qint64> m_done{0};
    QThread *m_thread = nullptr;
    quint64 m_job = 0;
};

} // namespace hub
