#pragma once

// A FIFO handed to a reader of files: opening one for reading waits until a
// writer comes, reading it until the writer goes. The reader runs on a thread
// of its own; should it still run after the bound, a writer comes and goes to
// free it, and the test fails instead of hanging.
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// What a file dialog may hand over that is no regular file: a FIFO and a
// folder made in `dir`, named `name`, and a device. Empty when one cannot be made.
inline QStringList NoRegularFiles(const QTemporaryDir &dir, const QString &name)
{
    const QString fifo = dir.filePath(QStringLiteral("pipe-") + name);
    const QString folder = dir.filePath(QStringLiteral("folder-") + name);
    if (::mkfifo(QFile::encodeName(fifo).constData(), 0600) != 0 || !QDir().mkdir(folder))
        return {};
    return {fifo, folder, QStringLiteral("/dev/null")};
}

// Runs `read` of `path` and tells whether it returned by itself, before the
// bound: one that waits for a writer does not.
inline bool EndsWithoutAWriter(const QString &path, const std::function<void()> &read)
{
    std::packaged_task<void()> task(read);
    std::future<void> done = task.get_future();
    std::thread reading(std::move(task));
    const bool ended = done.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    if (!ended) {
        const int writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }
    reading.join();
    return ended;
}
