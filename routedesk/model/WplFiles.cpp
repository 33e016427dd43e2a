/*
 * Converts between the service's WPL lines and files on disk. It gives a save name from a title,
 * file bytes in Windows-1252 with CRLF line ends from downloaded lines, and lines from a file's
 * bytes. It also builds the upload text with its leading file name line, checks that text's
 * charset and wraps it in the form body.
 */
#include "WplFiles.h"

#include "platform/Cp1252.h"
#include "platform/TextLines.h"
#include "platform/HiddenCharacters.h"

#include <QFileInfo>
#include <QStringDecoder>

namespace routedesk {

QString ProposedFileName(const QString &title)
{
    QString name;
    name.reserve(title.size());
    for (QChar c : platform::WithoutHiddenCharacters(title)) {
        // A quote would make the save dialog read the name as a list of names.
        if (c == u'/' || c == u'\\' || c == u'"' || c.unicode() < 32 || c.unicode() == 0x7f)
            name.append(u'_');
        else
            name.append(c);
    }
    // A leading dot would hide the file, ".." would name the parent.
    qsizetype lead = 0;
    // Leading dots and white space are removed: "..x" gives "x.wpl".
    while (lead < name.size() && (name[lead] == u'.' || name[lead].isSpace()))
        ++lead;
    name.remove(0, lead);
    // A title that is empty, or made only of dots and blanks, gives "route.wpl".
    if (name.trimmed().isEmpty())
        name = QStringLiteral("route");
    return name + QStringLiteral(".wpl");
}

QByteArray DownloadFileBytes(const QStringList &lines, QString *refused)
{
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    // The problem is reported before conversion, and the bytes are returned either way; the caller
    // decides whether to write them.
    if (refused)
        *refused = platform::Cp1252TextProblem(text);
    return platform::ToCp1252(text);
}

QStringList FileLines(const QByteArray &bytes)
{
    QString text;
    // A UTF-16 byte order mark picks the decoder and is dropped; all other bytes go through
    // platform::FileText.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decode(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        text = decode(bytes.mid(2));
    } else {
        text = platform::FileText(bytes);
    }
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        lines.append(text.sliced(start, i - start));
        // CRLF, a lone CR and a lone LF each end one line: "a\r\nb\rc\n" gives a, b and c, with no
        // empty line after the final line end.
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.sliced(start));
    return lines;
}

QString UploadText(const QByteArray &fileBytes, const QString &filePath)
{
    QStringList lines = FileLines(fileBytes);
    // completeBaseName drops only the last suffix: "my.route.wpl" gives "my.route".
    lines.prepend(QStringLiteral("Filename=") + QFileInfo(filePath).completeBaseName());
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

QString UploadCharsetProblem(const QString &uploadText)
{
    const qsizetype at = platform::FirstOutsideCp1252(uploadText);
    if (at < 0)
        return QString();
    // The text's first line is the file's name; the file's own lines follow.
    const qsizetype line = QStringView(uploadText).first(at).count(QLatin1String("\r\n"));
    const QString where = line == 0 ? QStringLiteral("in the file's name") : QStringLiteral("in line %1").arg(line);
    return QStringLiteral("The character %1 %2 has no code in Windows-1252, the service's character set; the file "
                          "was not sent.")
        .arg(platform::FirstOutsideCp1252Named(uploadText), where);
}

QByteArray UploadFormBody(const QString &uploadText)
{
    // Percent-encoding is applied after conversion, so each Windows-1252 byte becomes one
    // character or one %XX code.
    return QByteArrayLiteral("data=") + platform::ToCp1252(uploadText).toPercentEncoding();
}

} // namespace routedesk
