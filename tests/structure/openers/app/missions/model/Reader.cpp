#include "Reader.h"

#include <QFile>

namespace missions {

// Listed: opens through the program's reader.
QByteArray ReadListed(const QString &path)
{
    return platform::ReadFileWhole(path, 1024).value_or(QByteArray());
}

// Not listed: a QFile of its own, in a lambda inside a method.
QByteArray Reader::ReadUnlisted(const QString &path)
{
    auto read = [&path] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // A comment naming QFile f(path) opens nothing, nor does "QFile g(x)".
    return read();
}

} // namespace missions
