/*
 * Writes a CSV export on the job's thread from a recording moved in, reporting lines written
 * against the count ScopeExportLines gives, and hands the ScopeExport over once through
 * TakeResult.
 */
#include "ScopeCsvSave.h"

namespace hub {

ScopeCsvSave::ScopeCsvSave(QObject *parent)
    : ScopeFileJob(parent)
{
}

bool ScopeCsvSave::Start(const QString &path, ScopeStore recording, std::vector<ScopeExportColumn> columns)
{
    if (Running())
        return false;
    auto result = std::make_shared<ScopeExport>();
    auto store = std::make_shared<ScopeStore>(std::move(recording));
    // The store's rows when any column names a series with points, else 0: this becomes the job's
    // Total, known before the thread starts.
    const qint64 lines = ScopeExportLines(*store, columns);
    const bool started = start(path, lines,
                               [path, result, store, columns = std::move(columns)](const std::atomic<bool> &cancel,
                                                                                  std::atomic<qint64> &done) mutable {
                                   *result = SaveScopeCsvFile(path, *store, columns, &cancel, &done);
                                   // The copy goes as soon as it is written.
                                   *store = ScopeStore();
                               });
    if (started)
        m_result = std::move(result);
    return started;
}

ScopeExport ScopeCsvSave::TakeResult()
{
    if (Running() || !m_result) {
        // A result not yet there (still running) or already taken reads as Cancelled, not Ok.
        ScopeExport none;
        none.status = ScopeExport::Cancelled;
        return none;
    }
    ScopeExport out = std::move(*m_result);
    m_result.reset();
    return out;
}

} // namespace hub

#include "moc_ScopeCsvSave.cpp"
