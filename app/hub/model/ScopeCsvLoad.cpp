#include "ScopeCsvLoad.h"

#include <QFileInfo>
#include <QThread>

namespace hub {

ScopeCsvLoad::ScopeCsvLoad(QObject *parent)
    : QObject(parent)
{
}

ScopeCsvLoad::~ScopeCsvLoad() { stop(); }

bool ScopeCsvLoad::Start(const QString &path)
{
    if (m_thread)
        return false;
    m_path = path;
    m_fileBytes = QFileInfo(path).size();
    m_cancel = false;
    m_bytesRead = 0;
    m_result = std::make_unique<ScopeImport>();
    ScopeImport *result = m_result.get();
    m_thread = QThread::create([this, path, result] { *result = ReadScopeCsvFile(path, &m_cancel, &m_bytesRead); });
    // Queued to this object's thread: the result is handed over there.
    connect(m_thread, &QThread::finished, this, [this] {
        m_thread->deleteLater();
        m_thread = nullptr;
        emit Finished();
    });
    m_thread->start();
    return true;
}

void ScopeCsvLoad::Cancel() { m_cancel = true; }

ScopeImport ScopeCsvLoad::TakeResult()
{
    if (m_thread || !m_result)
        return {};
    ScopeImport out = std::move(*m_result);
    m_result.reset();
    return out;
}

void ScopeCsvLoad::stop()
{
    if (!m_thread)
        return;
    m_cancel = true;
    m_thread->disconnect(this);
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
}

} // namespace hub
