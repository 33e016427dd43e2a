#pragma once

#include "ScopeFileJob.h"
#include "ScopeFiles.h"

#include <array>
#include <memory>

namespace hub {

// The least and the greatest value of a series.
struct ScopeValueSpan {
    double min = 0, max = 0;
    bool any = false;
};
using ScopeValueSpans = std::array<ScopeValueSpan, ScopeStore::kSeries>;

// The scope's CSV read on a thread of its own, so that the window, the link
// and the logs go on while a large file loads.
class ScopeCsvLoad : public ScopeFileJob {
    Q_OBJECT
public:
    explicit ScopeCsvLoad(QObject *parent = nullptr);

    // Starts reading the file; false while a read runs.
    bool Start(const QString &path);
    // Bytes read so far and the file's size (0 when unknown).
    qint64 BytesRead() const { return Done(); }
    qint64 FileBytes() const { return Total(); }
    // The finished read's result, once; empty afterwards. Cancelled once
    // Cancel was asked, even after the read had ended. `spans`: the span of
    // each series read, found on the job's thread, as a long file has
    // millions of points to look at.
    ScopeImport TakeResult(ScopeValueSpans *spans = nullptr);

private:
    void dropResult() override { m_result.reset(); }

    struct Loaded {
        ScopeImport import;
        ScopeValueSpans spans;
    };
    std::shared_ptr<Loaded> m_result;
};

} // namespace hub
