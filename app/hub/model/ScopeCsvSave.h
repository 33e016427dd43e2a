#pragma once

#include "ScopeFileJob.h"
#include "ScopeFiles.h"

#include <memory>
#include <vector>

namespace hub {

// The scope's CSV export written on a thread of its own, from a copy of the
// recording: the scope may go on recording meanwhile.
class ScopeCsvSave : public ScopeFileJob {
    Q_OBJECT
public:
    explicit ScopeCsvSave(QObject *parent = nullptr);

    // Starts writing the columns of `recording` to the file; false while a
    // write runs. Done() counts the lines written.
    bool Start(const QString &path, ScopeStore recording, std::vector<ScopeExportColumn> columns);
    // The finished write's result, once.
    ScopeExport TakeResult();

private:
    void dropResult() override { m_result.reset(); }

    std::shared_ptr<ScopeExport> m_result;
};

} // namespace hub
