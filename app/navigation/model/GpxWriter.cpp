#include "GpxWriter.h"

#include "LogFile.h"

#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>

#include <unistd.h>

namespace nav {

bool IsXmlName(const QString &name)
{
    // The readers that matter (Qt's, and so gpsbabel's, and expat) judge
    // names by the first XML 1.0 rules, which are narrower than the later
    // ones (no "\u20AC" or "\u2122", for one): ask such a reader. No ':' (a
    // namespace prefix) and nothing that would end the name early.
    if (name.isEmpty() || name.contains(QLatin1Char(':')))
        return false;
    for (QChar c : name)
        if (c == u'>' || c == u'/' || c == u'<' || c == u'&' || c.isSpace())
            return false;
    // The same 32 channel names come with every point: judged once each.
    static thread_local QHash<QString, bool> judged;
    if (const auto known = judged.constFind(name); known != judged.cend())
        return *known;
    QXmlStreamReader reader(QLatin1Char('<') + name + QStringLiteral("/>"));
    reader.setNamespaceProcessing(false);
    while (!reader.atEnd() && reader.readNext() != QXmlStreamReader::StartElement) {
    }
    const bool ok = !reader.hasError() && reader.isStartElement() && reader.qualifiedName() == name;
    if (judged.size() >= 1024)
        judged.clear();
    judged.insert(name, ok);
    return ok;
}

QString GpxWriter::CleanName(const QString &name)
{
    QString clean = name;
    for (QChar &c : clean)
        if (c == u',' || c == u'<' || c == u'>' || c == u'[' || c == u']')
            c = u'_';
    return clean;
}

QString GpxWriter::XmlText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            out += text.mid(i++, 2);
        // What an XML 1.0 file may not hold at all, not even as a reference:
        // control characters (tab aside; line ends would break the layout of
        // one element a line), a lone half of a surrogate pair, U+FFFE, U+FFFF.
        else if ((c.unicode() < 0x20 && c != u'\t') || c.isSurrogate() || c.unicode() >= 0xFFFE)
            out += QChar(QChar::ReplacementCharacter);
        else
            out += c;
    }
    return out;
}

QString GpxWriter::EscapeText(const QString &text)
{
    QString out;
    const QString plain = XmlText(text);
    out.reserve(plain.size());
    for (QChar c : plain) {
        if (c == u'&')
            out += QLatin1String("&amp;");
        else if (c == u'<')
            out += QLatin1String("&lt;");
        else if (c == u'>')
            out += QLatin1String("&gt;");
        else
            out += c;
    }
    return out;
}

QString GpxWriter::EscapeAttribute(const QString &text)
{
    return EscapeText(text).replace(u'"', QLatin1String("&quot;"));
}

bool GpxWriter::fail()
{
    // The first failure is the one to report; the file goes with it.
    if (m_errorText.isEmpty())
        m_errorText = m_file.errorString();
    m_file.close();
    m_pending.clear();
    m_state = GpxWriterState::Closed;
    m_extensionsOpen = false;
    return false;
}

void GpxWriter::line(const QString &text)
{
    if (m_file.isOpen())
        m_pending += text.toUtf8() + "\r\n";
}

bool GpxWriter::writeOut(const QByteArray &tail)
{
    const int fd = m_file.handle();
    QString reason;
    qint64 written = 0;
    if (WriteAll(fd, m_pending + tail, &reason, &written)) {
        m_wholeEnd += m_pending.size();
        m_wholeTail = tail;
        m_pending.clear();
        // What comes next is written over the closing lines.
        return ::lseek(fd, off_t(m_wholeEnd), SEEK_SET) == off_t(m_wholeEnd);
    }
    // A cut line would end the file mid-element: back to the last whole
    // state and its closing lines, which fitted before. Where nothing went
    // out, those lines are still in place: a disk that takes no write at
    // all would otherwise lose them.
    if (written > 0 && CutBack(fd, m_wholeEnd))
        WriteAll(fd, m_wholeTail, nullptr);
    if (m_errorText.isEmpty())
        m_errorText = reason;
    return false;
}

void GpxWriter::openTrack()
{
    if (m_state != GpxWriterState::FileOpen)
        return;
    line(QStringLiteral("<trk>"));
    line(QStringLiteral("<name>Flight</name>"));
    m_state = GpxWriterState::TrackOpen;
}

void GpxWriter::openSegment()
{
    if (m_state != GpxWriterState::TrackOpen)
        return;
    line(QStringLiteral("<trkseg>"));
    m_state = GpxWriterState::SegmentOpen;
}

void GpxWriter::closeSegment()
{
    if (m_state != GpxWriterState::SegmentOpen)
        return;
    line(QStringLiteral("</trkseg>"));
    m_state = GpxWriterState::TrackOpen;
}

void GpxWriter::closeTrack()
{
    if (m_state != GpxWriterState::TrackOpen)
        return;
    line(QStringLiteral("</trk>"));
    m_state = GpxWriterState::FileOpen;
}

void GpxWriter::closePoint()
{
    if (m_state != GpxWriterState::PointOpen)
        return;
    if (m_extensionsOpen) {
        line(QStringLiteral("   </extensions>"));
        m_extensionsOpen = false;
    }
    line(QStringLiteral("</trkpt>"));
    line(QString());
    m_state = GpxWriterState::SegmentOpen;
}

bool GpxWriter::CreateFile(const QString &path, const QString &version, const QString &description)
{
    if (m_closing)
        return false;
    if (m_state != GpxWriterState::Closed)
        CloseFile();
    m_errorText.clear();
    m_pending.clear();
    m_wholeEnd = 0;
    m_wholeTail.clear();
    m_path = path;
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return fail();
    m_state = GpxWriterState::FileOpen;
    line(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>"));
    line(QStringLiteral("<gpx creator=\"DO-Ruzi\" version=\"%1\" >").arg(EscapeAttribute(version)));
    line(QString());
    line(QStringLiteral("<metadata>"));
    line(QStringLiteral("<link href=\"%1\">").arg(EscapeAttribute(LinkAddress)));
    line(QStringLiteral("<text>Skyvane</text>"));
    line(QStringLiteral("</link>"));
    line(QStringLiteral("<desc>%1</desc>").arg(EscapeText(description)));
    line(QString());
    line(QStringLiteral("</metadata>"));
    line(QString());
    openTrack();
    openSegment();
    if (Flush())
        return true;
    // Not even the opening lines fitted: no file rather than an empty one
    // that no reader takes (a device stays, of course).
    if (QFileInfo(path).isFile())
        QFile::remove(path);
    return false;
}

bool GpxWriter::AddPoint(const QString &lat, const QString &lon)
{
    if (m_state == GpxWriterState::Closed)
        return false;
    closePoint();
    line(QStringLiteral(" <trkpt lat=\"%1\" lon=\"%2\">").arg(EscapeAttribute(lat), EscapeAttribute(lon)));
    m_state = GpxWriterState::PointOpen;
    m_extensionsOpen = false;
    return true;
}

bool GpxWriter::AddData(const QString &name, const QString &value)
{
    if (m_closing || m_state == GpxWriterState::Closed)
        return false;
    const QString n = CleanName(name);
    line(QStringLiteral(" <%1>%2</%1>").arg(n, EscapeText(value)));
    return true;
}

bool GpxWriter::AddExtData(const QString &name, const QString &value)
{
    if (m_closing || m_state == GpxWriterState::Closed)
        return false;
    const QString n = CleanName(name);
    if (!m_extensionsOpen) {
        line(QStringLiteral("   <extensions>"));
        m_extensionsOpen = true;
    }
    line(QStringLiteral("   <%1>%2</%1>").arg(n, EscapeText(value)));
    return true;
}

bool GpxWriter::Flush()
{
    if (m_state == GpxWriterState::Closed)
        return false;
    // The lines that would close the file follow what was written, and what
    // comes next overwrites them: a file cut off at any time (the program
    // killed, the power gone, the disk full) still reads as a whole track.
    // CloseFile writes the same lines, so a closed file is as it would be
    // without them.
    QByteArray tail;
    if (m_state == GpxWriterState::PointOpen) {
        if (m_extensionsOpen)
            tail += "   </extensions>\r\n";
        tail += "</trkpt>\r\n\r\n";
    }
    tail += "</trkseg>\r\n</trk>\r\n</gpx>\r\n";
    return writeOut(tail) || fail();
}

bool GpxWriter::CloseFile()
{
    if (m_state == GpxWriterState::Closed) {
        m_extensionsOpen = false;
        return true;
    }
    m_closing = true;
    closePoint();
    closeSegment();
    closeTrack();
    line(QStringLiteral("</gpx>"));
    const bool written = writeOut(QByteArray());
    m_closing = false;
    if (!written)
        return fail();
    m_file.close();
    m_state = GpxWriterState::Closed;
    m_extensionsOpen = false;
    return true;
}

} // namespace nav
