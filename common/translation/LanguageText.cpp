/*
 * Splits a language file's text into lines and finds a key's value in them. ReadLanguageFile reads
 * the file with a size bound and passes its bytes to LanguageFileLines; LookUpLanguageText scans
 * those lines for the first whose trimmed key equals the escaped key. EscapeBreaks and
 * UnescapeBreaks convert between real line breaks and the file's "$" and "~".
 */
#include "LanguageText.h"

#include "platform/Cp1252.h"
#include "platform/RegularFile.h"
#include "platform/TextLines.h"

namespace translation {

QStringView TrimBlanks(QStringView s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    // Every character up to U+0020 counts as blank: space and the control characters.
    while (begin < end && s[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && s[end - 1].unicode() <= 0x20)
        --end;
    return s.mid(begin, end - begin);
}

QString EscapeBreaks(QString s)
{
    s.replace(QLatin1Char('\n'), QLatin1Char('$'));
    s.replace(QLatin1Char('\r'), QLatin1Char('~'));
    return s;
}

QString UnescapeBreaks(QString s)
{
    // Every "$" and "~" becomes a break, so a value cannot hold those characters as they are.
    s.replace(QLatin1Char('$'), QLatin1Char('\n'));
    s.replace(QLatin1Char('~'), QLatin1Char('\r'));
    return s;
}

QStringList LanguageFileLines(const QByteArray &bytes)
{
    // A byte order mark in front is no part of the first line.
    const QString text = platform::FileText(bytes);
    QStringList lines;
    qsizetype start = 0;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines << text.mid(start, i - start);
            // CR LF is one break: "a\r\nb" gives two lines, "a\r\rb" three.
            if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    // A last line without a break is kept; a text ending in a break adds no empty line.
    if (start < n)
        lines << text.mid(start);
    return lines;
}

std::optional<QStringList> ReadLanguageFile(const QString &path, QString *error)
{
    const std::optional<QByteArray> bytes = platform::ReadTextFileWhole(path, kMaxLanguageFileBytes, error);
    if (!bytes)
        return std::nullopt;
    return LanguageFileLines(*bytes);
}

QString LookUpLanguageText(const QStringList &lines, const QString &key)
{
    if (key.isEmpty())
        return QString();
    // Escaped to the file's form: the key "A\nB" matches a line "A$B = ...".
    const QString wanted = EscapeBreaks(key);
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        if (TrimBlanks(QStringView(line).left(eq)) != wanted)
            continue;
        // The value starts after the first "=" and is cut to 255 characters before it is trimmed.
        return UnescapeBreaks(TrimBlanks(QStringView(line).mid(eq + 1, kMaxLanguageValueLength)).toString());
    }
    return QString();
}

} // namespace translation
