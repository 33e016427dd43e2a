#pragma once

#include <QByteArray>

#include <algorithm>

// `text` grown to exactly `size` bytes by comment lines at its end: a file of
// a reader's largest size, or one byte more, that reads as `text` alone.
inline QByteArray PaddedText(QByteArray text, qint64 size)
{
    while (text.size() < size) {
        const qsizetype room = qsizetype(size - text.size());
        text += room > 2 ? ";" + QByteArray(std::min<qsizetype>(room - 3, 1000), 'x') + "\r\n" : QByteArray(room, '\n');
    }
    return text;
}
