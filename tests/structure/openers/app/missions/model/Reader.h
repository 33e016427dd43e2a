/*
 * Declares the platform whole-file reader, which takes a byte limit, and the missions Reader
 * class.
 */
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace platform {
std::optional<QByteArray> ReadFileWhole(const QString &path, qint64 maxBytes);
} // namespace platform

namespace missions {

class Reader {
public:
    QByteArray ReadUnlisted(const QString &path);
};

} // namespace missions
