#include "TextLines.h"

namespace platform {

QByteArrayView WithoutByteOrderMark(QByteArrayView text)
{
    return text.startsWith(kUtf8ByteOrderMark) ? text.sliced(kUtf8ByteOrderMark.size()) : text;
}

char LineEndOf(QByteArrayView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\n')
            return '\n';
        if (text[i] == '\r')
            return i + 1 < text.size() && text[i + 1] == '\n' ? '\n' : '\r';
    }
    return '\n';
}

QList<QByteArray> TextLines(QByteArrayView text)
{
    text = WithoutByteOrderMark(text);
    const char end = LineEndOf(text);
    QList<QByteArray> lines;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype stop = text.indexOf(end, start);
        const qsizetype next = stop < 0 ? text.size() : stop + 1;
        if (stop < 0)
            stop = text.size();
        QByteArrayView line = text.sliced(start, stop - start);
        if (end == '\n' && line.endsWith('\r'))
            line.chop(1);
        lines.append(line.toByteArray());
        start = next;
    }
    return lines;
}

} // namespace platform
