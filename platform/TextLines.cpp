/*
 * Turns a text file's bytes into lines and characters. The UTF-8 mark is stripped, and LineEndOf
 * decides from the first line end whether a lone CR splits lines. TextLines cuts at that choice.
 * FileText and FileTextLines decode as UTF-8 only when the mark is there and the rest decodes
 * without error, otherwise as Windows-1252.
 */
#include "TextLines.h"

#include "Cp1252.h"

#include <QStringDecoder>

namespace platform {

QString TextCodingFault(QByteArrayView start)
{
    // The UTF-32 big-endian mark starts with NULs, so its view is given an explicit length of 4.
    if (start.startsWith("\xFF\xFE") || start.startsWith("\xFE\xFF") || start.startsWith(QByteArrayView("\0\0\xFE\xFF", 4)))
        return QStringLiteral("The file is coded in UTF-16 or UTF-32; save it as ANSI or UTF-8 text");
    return {};
}

QByteArrayView WithoutByteOrderMark(QByteArrayView text)
{
    return text.startsWith(kUtf8ByteOrderMark) ? text.sliced(kUtf8ByteOrderMark.size()) : text;
}

char LineEndOf(QByteArrayView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\n')
            return '\n';
        if (text[i] == '\r') {
            // CRs before a LF belong to the line (CR CR LF ends a line too).
            while (i < text.size() && text[i] == '\r')
                ++i;
            // CR CR LF gives '\n'; CR CR followed by a letter gives '\r'.
            return i < text.size() && text[i] == '\n' ? '\n' : '\r';
        }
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
        qsizetype stop = start;
        // With LF ends, a CR stays in the line, except one right before the LF, which is chopped
        // below. With CR ends, a CR or a LF stops the line.
        while (stop < text.size() && text[stop] != '\n' && (end == '\n' || text[stop] != '\r'))
            ++stop;
        // A final line end adds no empty line, since start then reaches the size: "a\n" gives one
        // line, while "a\n\n" gives "a" and an empty line.
        qsizetype next = stop + 1;
        if (end == '\r' && stop + 1 < text.size() && text[stop] == '\r' && text[stop + 1] == '\n')
            ++next; // CR LF: one line end
        QByteArrayView line = text.sliced(start, stop - start);
        if (end == '\n' && line.endsWith('\r'))
            line.chop(1);
        lines.append(line.toByteArray());
        start = next;
    }
    return lines;
}

std::optional<QString> Utf8Text(QByteArrayView bytes)
{
    // Stateless makes a sequence cut off at the end count as an error, so a truncated file is not
    // taken as UTF-8.
    QStringDecoder decode(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decode(bytes);
    if (decode.hasError())
        return std::nullopt;
    return text;
}

bool IsMarkedUtf8(QByteArrayView file)
{
    return file.startsWith(kUtf8ByteOrderMark) && Utf8Text(WithoutByteOrderMark(file)).has_value();
}

QString FileText(QByteArrayView file)
{
    const QByteArrayView text = WithoutByteOrderMark(file);
    return IsMarkedUtf8(file) ? QString::fromUtf8(text) : FromCp1252(text);
}

QStringList FileTextLines(QByteArrayView file)
{
    const bool utf8 = IsMarkedUtf8(file);
    QStringList lines;
    // Lines are cut before decoding; CR and LF are single bytes in both codings.
    for (const QByteArray &line : TextLines(file))
        lines << (utf8 ? QString::fromUtf8(line) : FromCp1252(line));
    return lines;
}

} // namespace platform
