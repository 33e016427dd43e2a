#include "ScopeCsvLoad.h"

#include <QFileInfo>

namespace hub {

ScopeCsvLoad::ScopeCsvLoad(QObject *parent)
    : ScopeFileJob(parent)
{
}

bool ScopeCsvLoad::Start(const QString &path)
{
    if (Running())
        return false;
    auto result = std::make_shared<ScopeImport>();
    const bool started = start(path, QFileInfo(path).size(),
                               [path, result](const std::atomic<bool> &cancel, std::atomic<qint64> &done) {
                                   *result = ReadScopeCsvFile(path, &cancel, &done);
                               });
    if (started)
        m_result = std::move(result);
    return started;
}

ScopeImport ScopeCsvLoad::TakeResult()
{
    if (Running() || !m_result)
        return {};
    ScopeImport out = std::move(*m_result);
    m_result.reset();
    // A Cancel that came after the read ended, before its result was taken,
    // leaves the recording as it was all the same.
    if (CancelAsked()) {
        ScopeImport cancelled;
        cancelled.status = ScopeImport::Cancelled;
        return cancelled;
    }
    return out;
}

} // namespace hub
