#pragma once

#include <QFile>
#include <QString>

#include <dlfcn.h>

// The read faults of libread_fault_injection.so, preloaded into the test
// program (LD_PRELOAD): one file at a time fails to open or to read, or
// grows once it is opened. Undone when the object goes.
class ReadFaults {
public:
    ReadFaults() : m_inject(reinterpret_cast<InjectFn>(::dlsym(RTLD_DEFAULT, "InjectReadFaults"))) {}
    ~ReadFaults() { Clear(); }
    ReadFaults(const ReadFaults &) = delete;
    ReadFaults &operator=(const ReadFaults &) = delete;
    bool Loaded() const { return m_inject != nullptr; }
    // Opening `path` fails with `error`.
    void OnOpen(const QString &path, int error) { m_inject(QFile::encodeName(path).constData(), error, -1, 0, 0); }
    // Reads of `path` fail with `error` once `bytes` were read.
    void AfterBytes(const QString &path, long long bytes, int error)
    {
        m_inject(QFile::encodeName(path).constData(), 0, bytes, error, 0);
    }
    // The file grows by `bytes` after it was opened, before it is read.
    void GrowOnRead(const QString &path, long long bytes)
    {
        m_inject(QFile::encodeName(path).constData(), 0, -1, 0, bytes);
    }
    void Clear()
    {
        if (m_inject)
            m_inject(nullptr, 0, -1, 0, 0);
    }

private:
    using InjectFn = void (*)(const char *path, int openError, long long afterBytes, int readError, long long grow);
    InjectFn m_inject;
};
