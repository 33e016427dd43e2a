#pragma once

#include <QFile>
#include <QByteArray>
#include <QString>

#include <optional>

namespace platform {

// Opens `path` for reading when it is a regular file. A FIFO, device or
// folder is refused at once: it is opened without waiting for a writer and
// judged on what was opened, so nothing can swap it in between. False with
// `error` set when the file is none or cannot be opened.
// `flags` are added to ReadOnly (Unbuffered, say).
bool OpenRegularFile(QFile &file, const QString &path, QString *error = nullptr,
                     QIODevice::OpenMode flags = QIODevice::NotOpen);

// Reads an open file from where it stands to its end, but at most `limit`
// + 1 bytes, whatever its size says (a file of /proc says 0 and may never
// end): more than `limit` bytes back means the file is over it. Nothing,
// with `error` set, when a read fails.
std::optional<QByteArray> ReadAtMost(QFile &file, qint64 limit, QString *error = nullptr);

// A whole regular file of at most `limit` bytes, read as it stood: nothing,
// with the reason in `error`, when it is not there, is no regular file, is
// larger than `limit` (TooLargeReason()), cannot be opened or read to its
// end, or changed while it was read. `missing` (when given) tells a file
// that is not there from one that is there and refused: only the first may
// read as empty.
std::optional<QByteArray> ReadFileWhole(const QString &path, qint64 limit, QString *error = nullptr,
                                        bool *missing = nullptr);

// ReadFileWhole for a text file of 8-bit characters: one that begins with
// a byte order mark of UTF-16 or UTF-32 is refused, with TextCodingFault's
// reason, rather than read as bytes full of NULs.
std::optional<QByteArray> ReadTextFileWhole(const QString &path, qint64 limit, QString *error = nullptr,
                                            bool *missing = nullptr);

// The limit of a text file the program reads whole to show or look through
// (terms of use, version lists, listings, a file to edit): far more than
// any such file holds.
constexpr qint64 kMaxTextFileBytes = 16 << 20;

// The reason ReadFileWhole gives for a file over its limit.
QString TooLargeReason(qint64 limit);

} // namespace platform
