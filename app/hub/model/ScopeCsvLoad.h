#pragma once

#include "ScopeFileJob.h"
#include "ScopeFiles.h"

#include <memory>

namespace hub {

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
    // Cancel was asked, even after the read had ended.
    ScopeImport TakeResult();

private:
    void dropResult() override { m_result.reset(); }

    std::shared_ptr<ScopeImport> m_result;
};

} // namespace hub
