#include "ProgramModules.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace hub {

void *ModuleEntry(const char *file, const char *entry, QString *error)
{
    // Never by bare name: only the module that came with this program.
    const QString path = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QString::fromLatin1(file));
    auto fail = [error](const QString &why) -> void * {
        if (error)
            *error = why;
        return nullptr;
    };
    if (!QFileInfo::exists(path))
        return fail(QStringLiteral("%1 is missing beside the program.").arg(path));
    QLibrary library(path);
    if (!library.load())
        return fail(QStringLiteral("%1 could not be loaded: %2").arg(path, library.errorString()));
    // The QLibrary object goes, the module stays loaded for the program's life.
    void *function = reinterpret_cast<void *>(library.resolve(entry));
    if (!function)
        return fail(QStringLiteral("%1 lacks %2.").arg(path, QString::fromLatin1(entry)));
    if (error)
        error->clear();
    return function;
}

} // namespace hub
