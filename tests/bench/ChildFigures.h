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

// What a child that read one file printed: "peak-kb N ms N kept N". A figure
// the child did not give, or every figure of a child that failed, stays at
// `missing`.
struct ReadFigures {
    long peakKb = -1;
    long long ms = -1;
    long kept = -1;
};

inline ReadFigures ChildReadFigures(const QString &program, const QStringList &args, long missingKept = -1)
{
    const QMap<QByteArray, QByteArray> figures = ChildFigures(program, args);
    ReadFigures f;
    f.kept = missingKept;
    if (figures.isEmpty())
        return f;
    f.peakKb = figures.value("peak-kb", QByteArray::number(f.peakKb)).toLong();
    f.ms = figures.value("ms", QByteArray::number(f.ms)).toLongLong();
    f.kept = figures.value("kept", QByteArray::number(f.kept)).toLong();
    return f;
}
