#include "ScopeFileJob.h"

#include <QThread>

namespace hub {

ScopeFileJob::ScopeFileJob(QObject *parent)
    : QObject(parent)
{
}

ScopeFileJob::~ScopeFileJob()
{
    // What the work writes to is shared with it: only the thread is ended here.
    if (!m_thread)
        return;
    m_cancel = true;
    m_thread->disconnect(this);
    m_thread->wait();
    delete m_thread;
}

bool ScopeFileJob::start(const QString &path, qint64 total, Work work)
{
    if (m_thread)
        return false;
    m_path = path;
    m_total = total;
    m_cancel = false;
    m_done = 0;
    m_thread = QThread::create([this, work = std::move(work)] { work(m_cancel, m_done); });
    // Queued to this object's thread: the result is handed over there. The
    // end of a job stopped meanwhile, already on its way, is not this one's.
    const quint64 job = ++m_job;
    connect(m_thread, &QThread::finished, this, [this, job] {
        if (job != m_job || !m_thread)
            return;
        m_thread->deleteLater();
        m_thread = nullptr;
        emit Finished();
    });
    m_thread->start();
    return true;
}

void ScopeFileJob::Cancel() { m_cancel = true; }

void ScopeFileJob::Stop()
{
    ++m_job;
    if (m_thread) {
        m_cancel = true;
        m_thread->disconnect(this);
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
    dropResult();
}

} // namespace hub

#include "moc_ScopeFileJob.cpp"
