#include "WplFiles.h"

#include "platform/Cp1252.h"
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
    while (lead < name.size() && (name[lead] == u'.' || name[lead].isSpace()))
        ++lead;
    name.remove(0, lead);
    if (name.trimmed().isEmpty())
        name = QStringLiteral("route");
    return name + QStringLiteral(".wpl");
}

QByteArray DownloadFileBytes(const QStringList &lines)
{
    QByteArray out;
    for (const QString &line : lines) {
        out += platform::ToCp1252(line);
        out += "\r\n";
    }
    return out;
}

QStringList FileLines(const QByteArray &bytes)
{
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(bytes.mid(3));
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decode(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        text = decode(bytes.mid(2));
    } else {
        text = platform::FromCp1252(bytes);
    }
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        lines.append(text.sliced(start, i - start));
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
    lines.prepend(QStringLiteral("Filename=") + QFileInfo(filePath).completeBaseName());
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

QByteArray UploadFormBody(const QString &uploadText)
{
    return QByteArrayLiteral("data=") + platform::ToCp1252(uploadText).toPercentEncoding();
}

} // namespace routedesk
