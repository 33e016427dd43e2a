/*
 * Reads the scope's CSV on the job's thread and, in the same pass, finds each series' least and
 * greatest value; both land in a Loaded shared by the work and this object. Start hands the work
 * to ScopeFileJob::start with the file's size as its total, and TakeResult passes the result on
 * once, after Finished.
 */
#include "ScopeCsvLoad.h"

#include <QFileInfo>

#include <algorithm>

namespace hub {

ScopeCsvLoad::ScopeCsvLoad(QObject *parent)
    : ScopeFileJob(parent)
{
}

bool ScopeCsvLoad::Start(const QString &path)
{
    if (Running())
        return false;
    // Shared with the work, so what the thread writes stays alive when m_result is dropped before
    // the thread ends.
    auto result = std::make_shared<Loaded>();
    const bool started = start(path, QFileInfo(path).size(),
                               [path, result](const std::atomic<bool> &cancel, std::atomic<qint64> &done) {
                                   result->import = ReadScopeCsvFile(path, &cancel, &done);
                                   const ScopeStore &points = result->import.points;
                                   for (int s = 0; s < ScopeStore::kSeries; ++s)
                                       points.ForEachPoint(s, 0, points.Rows(), [&](int, double y) {
                                           ScopeValueSpan &span = result->spans[size_t(s)];
                                           // The first point sets both ends: values 3, -1, 5 give
                                           // min -1 and max 5.
                                           span.min = span.any ? std::min(span.min, y) : y;
                                           span.max = span.any ? std::max(span.max, y) : y;
                                           span.any = true;
                                       });
                               });
    if (started)
        m_result = std::move(result);
    return started;
}

ScopeImport ScopeCsvLoad::TakeResult(ScopeValueSpans *spans)
{
    if (Running() || !m_result)
        return {};
    ScopeImport out = std::move(m_result->import);
    if (spans)
        *spans = m_result->spans;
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

#include "moc_ScopeCsvLoad.cpp"
