#pragma once

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QStringList>

// Runs a measuring child process to its end and takes what it printed as
// "name value" pairs; empty when it failed. A child's peak memory is its own.
inline QMap<QByteArray, QByteArray> ChildFigures(const QString &program, const QStringList &args)
{
    QProcess child;
    child.start(program, args);
    QMap<QByteArray, QByteArray> figures;
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return figures;
    const QList<QByteArray> words = child.readAllStandardOutput().simplified().split(' ');
    for (qsizetype i = 0; i + 1 < words.size(); i += 2)
        figures.insert(words[i], words[i + 1]);
    return figures;
}
