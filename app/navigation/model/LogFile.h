#pragma once

#include <QByteArray>
#include <QString>

// Appending to a log file by its descriptor, so that a short write (a full
// disk) is seen with the system's own reason and can be undone.
namespace nav {

// Writes all of `bytes` at the descriptor's position; false with `reason`
// (the system's text, e.g. "No space left on device") when it cannot.
// `written` (when given) is how many bytes went out, also on failure.
bool WriteAll(int fd, const QByteArray &bytes, QString *reason, qint64 *written = nullptr);

// Cuts the file back to `size` bytes and goes there.
bool CutBack(int fd, qint64 size);

} // namespace nav
