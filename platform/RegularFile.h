#pragma once

#include <QFile>
#include <QString>

namespace platform {

// Opens `path` for reading when it is a regular file. A FIFO, device or
// folder is refused at once: it is opened without waiting for a writer and
// judged on what was opened, so nothing can swap it in between. False with
// `error` set when the file is none or cannot be opened.
// `flags` are added to ReadOnly (Unbuffered, say).
bool OpenRegularFile(QFile &file, const QString &path, QString *error = nullptr,
                     QIODevice::OpenMode flags = QIODevice::NotOpen);

} // namespace platform
