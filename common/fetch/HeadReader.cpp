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

// The entries of a list field over all its fields, empty entries left out.
QList<QByteArray> listOf(const QList<QByteArray> &fields)
{
    QList<QByteArray> entries;
    for (const QByteArray &field : fields) {
        for (const QByteArray &entry : field.split(',')) {
            if (const QByteArray e = entry.trimmed(); !e.isEmpty())
                entries.append(e);
        }
    }
    return entries;
}

// The fields curl frames or decodes the body by.
bool isFramingField(QByteArrayView name)
{
    for (const char *framing : {"Content-Length", "Transfer-Encoding", "Content-Encoding"}) {
        if (name.compare(QByteArrayView(framing), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The body's announced length, -1 when none, and whether the head frames
// the body one way only: every Content-Length field, and every entry of
// a list in one, says the same number, and no Transfer-Encoding comes
// beside them. A Transfer-Encoding says "chunked" and nothing else: curl
// undoes any other coding it names whatever was asked, and a decoded body
// cannot be paused.
std::pair<qint64, bool> announcedLength(const Head &head)
{
    const QList<QByteArray> codings = head.Fields("Transfer-Encoding");
    const QList<QByteArray> fields = head.Fields("Content-Length");
    if (!codings.isEmpty()) {
        const QList<QByteArray> entries = listOf(codings);
        const bool chunkedOnly = entries.size() == 1 && entries.first().compare("chunked", Qt::CaseInsensitive) == 0;
        return {-1, chunkedOnly && fields.isEmpty()};
    }
    if (fields.isEmpty())
        return {-1, true};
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
    m_inHead = m_complete = m_broken = m_misread = false;
}

bool HeadReader::Take(QByteArrayView line)
{
    if (m_complete)
        return false;
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    // A status line starts a head; within one, curl reads it as a field.
    if (!m_inHead && line.startsWith("HTTP/")) {
        const QUrl url = m_head.url;
        m_head = Head();
        m_head.url = url;
        m_head.status = statusOf(line);
        m_inHead = true;
        m_misread = false;
        return false;
    }
    if (!m_inHead)
        return false;
    if (!line.isEmpty()) {
        if ((line.startsWith(' ') || line.startsWith('\t')) && !m_head.fields.isEmpty()) {
            // A folded line: its words join the field's value with one blank.
            // Curl reads a framing field's first line alone.
            m_misread = m_misread || isFramingField(m_head.fields.last().first);
            QByteArray &value = m_head.fields.last().second;
            const QByteArrayView more = line.trimmed();
            if (!value.isEmpty() && !more.isEmpty())
                value += ' ';
            value += more;
            return false;
        }
        const qsizetype colon = line.indexOf(':');
        const QByteArrayView name = colon < 0 ? QByteArrayView() : line.first(colon).trimmed();
        // Curl knows a framing field only by its name right before the colon.
        if (isFramingField(name) && name.size() != colon)
            m_misread = true;
        if (!name.isEmpty())
            m_head.fields.append({name.toByteArray(), line.sliced(colon + 1).trimmed().toByteArray()});
        return false;
    }
    m_inHead = false;
    if (m_head.status >= 100 && m_head.status <= 199)
        return false;   // an interim answer; the real one follows
    m_head.contentType = m_head.Field("Content-Type");
    const auto [length, oneWay] = announcedLength(m_head);
    m_broken = !oneWay || m_misread;
    m_head.contentLength = m_broken ? -1 : length;
    m_complete = true;
    return true;
}

} // namespace fetch
