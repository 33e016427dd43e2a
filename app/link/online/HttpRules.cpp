#include "HttpRules.h"

#include "platform/HiddenCharacters.h"

namespace online {

void PrepareRequest(fetch::Request &request)
{
    request.userAgent = kUserAgent;
    request.headers = {{"Accept", kAcceptList}, {"Cache-Control", "no-cache"}, {"Pragma", "no-cache"}};
    // Each hop decides on its own whether the credentials go along.
    request.maxRedirects = kMaxRedirects;
}

QString DispositionFileName(const QByteArray &header)
{
    QString plain;
    QString extended;
    for (const QByteArray &rawPart : header.split(';')) {
        const QByteArray part = rawPart.trimmed();
        const qsizetype eq = part.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray key = part.left(eq).trimmed().toLower();
        QByteArray value = part.mid(eq + 1).trimmed();
        if (key == "filename*") {
            // charset'language'percent-encoded
            const qsizetype q = value.indexOf('\'');
            const qsizetype q2 = q < 0 ? -1 : value.indexOf('\'', q + 1);
            if (q2 >= 0) {
                const QByteArray decoded = QByteArray::fromPercentEncoding(value.mid(q2 + 1));
                extended = value.left(q).toLower() == "utf-8" ? QString::fromUtf8(decoded) : QString::fromLatin1(decoded);
            }
        } else if (key == "filename") {
            if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) {
                QByteArray unq;
                for (qsizetype i = 1; i + 1 < value.size(); ++i) {
                    if (value[i] == '\\' && i + 2 < value.size())
                        ++i;
                    unq += value[i];
                }
                value = unq;
            }
            plain = QString::fromUtf8(value);
        }
    }
    return extended.isEmpty() ? plain : extended;
}

namespace {
// A name and its ".part" fit well within the 255 bytes a file system allows.
constexpr qsizetype kMaxNameBytes = 120;
constexpr qsizetype kMaxExtension = 16;

// No hidden names, and none that end in a point or a blank.
QString TrimmedEnds(const QString &name)
{
    qsizetype from = 0;
    while (from < name.size() && (name[from] == '.' || name[from].isSpace()))
        ++from;
    qsizetype to = name.size();
    while (to > from && (name[to - 1] == '.' || name[to - 1].isSpace()))
        --to;
    return name.mid(from, to - from);
}

// Cuts the stem, keeping a short extension, until the name fits; the cut
// may leave a point or a blank at the end.
QString Bounded(const QString &name)
{
    if (name.toUtf8().size() <= kMaxNameBytes)
        return name;
    const qsizetype dot = name.lastIndexOf('.');
    const QString ext = dot > 0 && name.size() - dot <= kMaxExtension ? name.mid(dot) : QString();
    QString stem = name.left(name.size() - ext.size());
    while (!stem.isEmpty() && (stem + ext).toUtf8().size() > kMaxNameBytes) {
        stem.chop(1);
        if (!stem.isEmpty() && stem.back().isHighSurrogate())
            stem.chop(1);
    }
    return TrimmedEnds(stem + ext);
}

QString CleanComponent(const QString &name)
{
    // Without the characters that show nothing or turn the text around
    // them, which can make "gpj.exe" read as "exe.jpg" or hide a point.
    const QString clean = platform::WithoutHiddenCharacters(
        QStringView(name).sliced(std::max(name.lastIndexOf('/'), name.lastIndexOf('\\')) + 1));
    return Bounded(TrimmedEnds(clean));
}
} // namespace

QString SafeDocumentName(const QString &reported, const QUrl &url)
{
    QString name = CleanComponent(reported);
    if (name.isEmpty())
        name = CleanComponent(url.path(QUrl::FullyDecoded));
    return name.isEmpty() ? QStringLiteral("download") : name;
}

QString WithPdfExtension(const QString &name, const QString &contentType)
{
    const QString type = contentType.section(';', 0, 0).trimmed();
    if (type.compare(QLatin1String("application/pdf"), Qt::CaseInsensitive) == 0 && !name.contains('.'))
        return name + QStringLiteral(".pdf");
    return name;
}

bool IsOpenableAddress(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

} // namespace online
