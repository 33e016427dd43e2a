#include "HeadReader.h"

namespace fetch {

namespace {

// The body's announced length; none when it comes in chunks.
qint64 announcedLength(const Head &head)
{
    if (!head.Field("Transfer-Encoding").isEmpty())
        return -1;
    bool ok = false;
    const qint64 n = head.Field("Content-Length").trimmed().toLongLong(&ok);
    return ok && n >= 0 ? n : -1;
}

// The three digits after the version; 0 when they are not there.
int statusOf(QByteArrayView statusLine)
{
    const qsizetype space = statusLine.indexOf(' ');
    if (space < 0 || statusLine.size() < space + 4)
        return 0;
    const QByteArrayView code = statusLine.sliced(space + 1, 3);
    for (char c : code) {
        if (c < '0' || c > '9')
            return 0;
    }
    return code.toInt();
}

} // namespace

QByteArray Head::Field(QByteArrayView name) const
{
    for (const auto &[key, value] : fields) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return QByteArray();
}

void HeadReader::Start(const QUrl &url)
{
    m_head = Head();
    m_head.url = url;
    m_inHead = m_complete = false;
}

bool HeadReader::Take(QByteArrayView line)
{
    if (m_complete)
        return false;
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (line.startsWith("HTTP/")) {
        const QUrl url = m_head.url;
        m_head = Head();
        m_head.url = url;
        m_head.status = statusOf(line);
        m_inHead = true;
        return false;
    }
    if (!m_inHead)
        return false;
    if (!line.isEmpty()) {
        if ((line.startsWith(' ') || line.startsWith('\t')) && !m_head.fields.isEmpty()) {
            // A folded line: its words join the field's value with one blank.
            QByteArray &value = m_head.fields.last().second;
            const QByteArrayView more = line.trimmed();
            if (!value.isEmpty() && !more.isEmpty())
                value += ' ';
            value += more;
            return false;
        }
        const qsizetype colon = line.indexOf(':');
        const QByteArrayView name = colon < 0 ? QByteArrayView() : line.first(colon).trimmed();
        if (!name.isEmpty())
            m_head.fields.append({name.toByteArray(), line.sliced(colon + 1).trimmed().toByteArray()});
        return false;
    }
    m_inHead = false;
    if (m_head.status >= 100 && m_head.status <= 199)
        return false;   // an interim answer; the real one follows
    m_head.contentType = m_head.Field("Content-Type");
    m_head.contentLength = announcedLength(m_head);
    m_complete = true;
    return true;
}

} // namespace fetch
