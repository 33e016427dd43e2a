#pragma once

// Packed maps for the tests, made by Python's zipfile (make_svz.py).
#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

namespace svz_test {

struct Entry {
    QString name{};
    QString file{};             // the bytes: this file, or `text`
    QByteArray text{};
    bool deflate = false;
    qint64 declared = -1;       // a size written into the headers instead
    bool damage = false;        // a byte of the stored data flipped
};

// Writes the archive to `out`; false when Python failed.
inline bool MakeSvz(const QString &out, const QList<Entry> &entries)
{
    QJsonArray spec;
    for (const Entry &e : entries) {
        QJsonObject o{{"name", e.name}, {"deflate", e.deflate}, {"damage", e.damage}};
        if (!e.file.isEmpty())
            o["file"] = e.file;
        else
            o["text"] = QString::fromLatin1(e.text);
        if (e.declared >= 0)
            o["declared"] = e.declared;
        spec.append(o);
    }
    QProcess p;
    p.start(QStringLiteral(PYTHON_PROGRAM), {QStringLiteral(MAKE_SVZ_SCRIPT), out,
                                        QString::fromUtf8(QJsonDocument(spec).toJson(QJsonDocument::Compact))});
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

inline QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace svz_test
