#include "HeadReader.h"

#include <utility>

namespace fetch {

namespace {

// A length as RFC 9110 writes it: decimal digits only.
qint64 lengthOf(QByteArrayView text)
{
    if (text.isEmpty())
        return -1;
    for (char c : text) {
        if (c < '0' || c > '9')
            return -1;
    }
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    return ok ? n : -1;
}

// The body's announced length, -1 when none, and whether the head frames
// the body one way only: every Content-Length field, and every entry of
// a list in one, says the same number, and no Transfer-Encoding comes
// beside them.
std::pair<qint64, bool> announcedLength(const Head &head)
{
    const QList<QByteArray> fields = head.Fields("Content-Length");
    if (fields.isEmpty())
        return {-1, true};
    if (!head.Fields("Transfer-Encoding").isEmpty())
        return {-1, false};
    qint64 length = -1;
    for (const QByteArray &field : fields) {
        for (const QByteArray &entry : field.split(',')) {
            const qint64 n = lengthOf(entry.trimmed());
            if (n < 0 || (length >= 0 && n != length))
                return {-1, false};
            length = n;
        }
    }
    return {length, true};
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

QList<QByteArray> Head::Fields(QByteArrayView name) const
{
    QList<QByteArray> values;
    for (const auto &[key, value] : fields) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            values.append(value);
    }
    return values;
}

void HeadReader::Start(const QUrl &url)
{
    m_head = Head();
    m_head.url = url;
    m_inHead = m_complete = m_broken = false;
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
    const auto [length, oneWay] = announcedLength(m_head);
    m_head.contentLength = length;
    m_broken = !oneWay;
    m_complete = true;
    return true;
}

} // namespace fetch
