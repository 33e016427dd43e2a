#pragma once

#include "ScopeFiles.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class QThread;

namespace hub {

// The scope's CSV read on a thread of its own, so that the window, the link
// and the logs go on while a large file loads.
class ScopeCsvLoad : public QObject {
    Q_OBJECT
public:
    explicit ScopeCsvLoad(QObject *parent = nullptr);
    // Ends a read still running and waits for it: nothing is heard after.
    ~ScopeCsvLoad() override;

    // Starts reading the file; false while a read runs.
    bool Start(const QString &path);
    void Cancel();
    bool Running() const { return m_thread != nullptr; }
    const QString &Path() const { return m_path; }
    // Bytes read so far and the file's size (0 when unknown).
    qint64 BytesRead() const { return m_bytesRead.load(std::memory_order_relaxed); }
    qint64 FileBytes() const { return m_fileBytes; }
    // The finished read's result, once; empty afterwards.
    ScopeImport TakeResult();

signals:
    // From the event loop, once the read ended (also when cancelled).
    void Finished();

private:
    void stop();

    QString m_path;
    qint64 m_fileBytes = 0;
    std::atomic<bool> m_cancel{false};
    std::atomic<qint64> m_bytesRead{0};
    std::unique_ptr<ScopeImport> m_result;
    QThread *m_thread = nullptr;
};

} // namespace hub
