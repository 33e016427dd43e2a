#include "IniFile.h"

#include "Cp1252.h"

#include <QFile>
#include <QSet>
#include <QSaveFile>

#include <algorithm>
#include <cstdlib>

namespace platform {
namespace {

// White space as QString::trimmed() sees it in Windows-1252 text: ASCII white
// space and the no-break space 0xA0. Lines and names in the file are trimmed
// of it just as the caller's names are: a line "\xA0[S]" trimmed of ASCII
// white space alone would be an entry whose key is listed as "[S]", and
// writing that key back would turn the entry into a section header; a name
// "\xA0Key" would be listed but never found again.
bool isBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r') || c == char(0xA0);
}

QByteArrayView trimmedBytes(QByteArrayView b)
{
    while (!b.isEmpty() && isBlank(b.front()))
        b = b.sliced(1);
    while (!b.isEmpty() && isBlank(b.back()))
        b.chop(1);
    return b;
}

QString nameOf(QByteArrayView raw)
{
    return FromCp1252(trimmedBytes(raw));
}

bool isHeader(const QByteArray &line, QByteArrayView *name)
{
    const QByteArrayView t = trimmedBytes(line);
    if (t.size() < 2 || t.front() != '[')
        return false;
    const qsizetype close = t.indexOf(']');
    if (close < 0)
        return false;
    if (name)
        *name = t.sliced(1, close - 1);
    return true;
}

// A name looked for, trimmed once. Names are mostly ASCII: an ASCII name is
// compared with an ASCII line's bytes as they stand, so a lookup does not
// convert every line it passes.
class WantedName {
public:
    explicit WantedName(const QString &name)
        : m_name(name.trimmed())
    {
        m_isAscii = std::all_of(m_name.cbegin(), m_name.cend(), [](QChar c) { return c.unicode() < 0x80; });
    }

    // `raw` as a name in the file, before trimming.
    bool matches(QByteArrayView raw) const
    {
        const QByteArrayView t = trimmedBytes(raw);
        if (m_isAscii && isAscii(t)) {
            if (t.size() != m_name.size())
                return false;
            for (qsizetype i = 0; i < t.size(); ++i)
                if (lower(t[i]) != lower(char(m_name[i].unicode())))
                    return false;
            return true;
        }
        return FromCp1252(t).compare(m_name, Qt::CaseInsensitive) == 0;
    }

private:
    static bool isAscii(QByteArrayView b)
    {
        return std::all_of(b.begin(), b.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    }
    static char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

    QString m_name;
    bool m_isAscii = false;
};

// The key name of an entry line; false for comments and lines without '='.
bool entryKey(const QByteArray &line, QString *key)
{
    const int eq = line.indexOf('=');
    if (eq < 0)
        return false;
    *key = nameOf(QByteArrayView(line).first(eq));
    return !key->startsWith(';');
}

QString unquote(QString v)
{
    v = v.trimmed();
    if (v.size() >= 2 && ((v.front() == '"' && v.back() == '"') || (v.front() == '\'' && v.back() == '\'')))
        v = v.mid(1, v.size() - 2);
    return v;
}

// A name as the lookup of wanted sections keys it: trimmed, each character
// folded as a comparison without regard to case folds it. ASCII names, by far
// the most, are folded as the bytes stand.
QByteArray foldedKey(const QString &name)
{
    QString folded = name.trimmed();
    for (QChar &c : folded)
        c = c.toCaseFolded();
    return folded.toUtf8();
}

QByteArray foldedKey(QByteArrayView raw)
{
    const QByteArrayView t = trimmedBytes(raw);
    if (!std::all_of(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return foldedKey(FromCp1252(t));
    QByteArray key(t.toByteArray());
    for (char &c : key)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return key;
}

// The file's lines one by one, through a buffer as large as the longest line
// taken: a line without end is never held whole.
class LineReader {
public:
    explicit LineReader(QFile &file)
        : m_file(file)
        , m_buffer(kMaxIniLineLength + 3, Qt::Uninitialized) // the line, CR LF and a zero
    {
    }
    enum Result { Line, End, TooLong };
    // The next line without its line end; `crlf` is set when it ended in CR LF.
    Result next(QByteArray &line, bool &crlf)
    {
        const qint64 n = m_file.readLine(m_buffer.data(), m_buffer.size());
        if (n <= 0)
            return End;
        ++m_number;
        QByteArrayView l(m_buffer.constData(), n);
        const bool ended = l.endsWith('\n');
        if (ended)
            l.chop(1);
        if (l.endsWith('\r')) {
            l.chop(1);
            crlf = crlf || ended;
        }
        if (l.size() > kMaxIniLineLength || (!ended && !m_file.atEnd()))
            return TooLong;
        line = l.toByteArray();
        return Line;
    }
    // The number of the line read last, from 1.
    qint64 Number() const { return m_number; }

private:
    QFile &m_file;
    QByteArray m_buffer;
    qint64 m_number = 0;
};

// Hands the file's lines to `take` until it returns false or the file ends;
// `crlf` is set when a line ended in CR LF. The number of a line too long to
// read, or 0.
template <class Take>
qint64 readLines(QFile &file, bool &crlf, Take take)
{
    LineReader lines(file);
    QByteArray line;
    for (;;) {
        switch (lines.next(line, crlf)) {
        case LineReader::End: return 0;
        case LineReader::TooLong: return lines.Number();
        case LineReader::Line:
            if (!take(line))
                return 0;
            break;
        }
    }
}

} // namespace

TIniFile::TIniFile(const QString &fileName, Start start)
    : m_fileName(fileName)
{
    if (start == Fresh)
        return;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return;
    bool crlf = f.size() == 0;
    if (const qint64 tooLong = readLines(f, crlf, [this](const QByteArray &line) {
            m_lines.append(line);
            return true;
        })) {
        refuse(tooLong);
        return;
    }
    m_crlf = crlf;
    // A file of one line end holds no line.
    if (m_lines.size() == 1 && m_lines.front().isEmpty())
        m_lines.clear();
}

TIniFile::TIniFile(const QString &fileName, const QStringList &sections)
    : m_fileName(fileName)
    , m_partial(true)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return;
    QSet<QByteArray> missing;
    for (const QString &s : sections)
        missing.insert(foldedKey(s));
    bool crlf = false;
    bool keeping = false;
    if (const qint64 tooLong = readLines(f, crlf, [&](const QByteArray &line) {
            QByteArrayView name;
            if (isHeader(line, &name)) {
                if (missing.isEmpty())
                    return false; // the last section looked for has ended
                keeping = missing.remove(foldedKey(name));
            }
            if (keeping)
                m_lines.append(line);
            return true;
        }))
        refuse(tooLong);
}

void TIniFile::refuse(qint64 line)
{
    m_lines.clear();
    m_refusedLine = line;
}

TIniFile::~TIniFile()
{
    if (m_dirty)
        UpdateFile();
}

int TIniFile::findSection(const QString &section) const
{
    const WantedName wanted(section);
    QByteArrayView name;
    for (int i = 0; i < m_lines.size(); ++i)
        if (isHeader(m_lines[i], &name) && wanted.matches(name))
            return i;
    return -1;
}

int TIniFile::sectionEnd(int header) const
{
    int i = header + 1;
    while (i < m_lines.size() && !isHeader(m_lines[i], nullptr))
        ++i;
    return i;
}

int TIniFile::findKey(int header, const QString &key) const
{
    const int end = sectionEnd(header);
    const WantedName wanted(key);
    for (int i = header + 1; i < end; ++i) {
        const QByteArray &line = m_lines[i];
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue;
        // Comments are no entries.
        const QByteArrayView name = QByteArrayView(line).first(eq);
        if (!trimmedBytes(name).startsWith(';') && wanted.matches(name))
            return i;
    }
    return -1;
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    const int h = findSection(section);
    if (h < 0)
        return def;
    const int k = findKey(h, key);
    if (k < 0)
        return def;
    const QByteArray &l = m_lines[k];
    return unquote(FromCp1252(l.mid(l.indexOf('=') + 1)));
}

int TIniFile::ReadInteger(const QString &section, const QString &key, int def) const
{
    const QString s = ReadString(section, key, QString());
    if (s.isEmpty())
        return def;
    bool ok = false;
    int v = 0;
    if (s.startsWith("0x", Qt::CaseInsensitive) || s.startsWith('$'))
        v = s.mid(s.startsWith('$') ? 1 : 2).toInt(&ok, 16);
    else
        v = s.toInt(&ok, 10);
    return ok ? v : def;
}

double TIniFile::ReadFloat(const QString &section, const QString &key, double def) const
{
    const QString s = ReadString(section, key, QString());
    if (s.isEmpty())
        return def;
    bool ok = false;
    // Numbers use a point everywhere; QString::toDouble is locale-free.
    const double v = s.toDouble(&ok);
    return ok ? v : def;
}

bool TIniFile::ReadBool(const QString &section, const QString &key, bool def) const
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool TIniFile::changed()
{
    // One sync of the whole file per value made saving a parameter set of
    // 150 values 151 file writes; the file is written once when asked for.
    m_dirty = true;
    return true;
}

bool TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    const QByteArray line = ToCp1252(key.trimmed()) + '=' + ToCp1252(value);
    int h = findSection(section);
    if (h < 0) {
        if (!m_lines.isEmpty() && !trimmedBytes(m_lines.back()).isEmpty())
            m_lines.append(QByteArray());
        m_lines.append('[' + ToCp1252(section.trimmed()) + ']');
        m_lines.append(line);
        return changed();
    }
    const int k = findKey(h, key);
    if (k >= 0) {
        m_lines[k] = line;
        return changed();
    }
    // New key: behind the last non-empty line of its section.
    int insertAt = sectionEnd(h);
    while (insertAt - 1 > h && trimmedBytes(m_lines[insertAt - 1]).isEmpty())
        --insertAt;
    m_lines.insert(insertAt, line);
    return changed();
}

bool TIniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    return WriteString(section, key, QString::number(value));
}

bool TIniFile::WriteFloat(const QString &section, const QString &key, double value)
{
    return WriteString(section, key, QString::number(value, 'g', 15));
}

bool TIniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    return WriteString(section, key, value ? "1" : "0");
}

bool TIniFile::SectionExists(const QString &section) const { return findSection(section) >= 0; }

bool TIniFile::ValueExists(const QString &section, const QString &key) const
{
    const int h = findSection(section);
    return h >= 0 && findKey(h, key) >= 0;
}

QStringList TIniFile::ReadSection(const QString &section) const
{
    QStringList keys;
    const int h = findSection(section);
    if (h < 0)
        return keys;
    const int end = sectionEnd(h);
    QString k;
    for (int i = h + 1; i < end; ++i)
        if (entryKey(m_lines[i], &k) && !k.isEmpty())
            keys << k;
    return keys;
}

QStringList TIniFile::ReadSections() const
{
    QStringList out;
    QByteArrayView name;
    for (const QByteArray &l : m_lines)
        if (isHeader(l, &name))
            out << nameOf(name);
    return out;
}

bool TIniFile::EraseSection(const QString &section)
{
    const int h = findSection(section);
    if (h < 0)
        return true;
    const int end = sectionEnd(h);
    m_lines.remove(h, end - h);
    return changed();
}

bool TIniFile::DeleteKey(const QString &section, const QString &key)
{
    const int h = findSection(section);
    if (h < 0)
        return true;
    const int k = findKey(h, key);
    if (k < 0)
        return true;
    m_lines.removeAt(k);
    return changed();
}

void TIniFile::BeginUpdate() { ++m_batch; }

bool TIniFile::EndUpdate()
{
    if (m_batch > 0 && --m_batch == 0 && m_dirty)
        return UpdateFile();
    return true;
}

bool TIniFile::UpdateFile()
{
    if (!m_dirty)
        return true;
    if (m_partial || m_refusedLine > 0) {
        m_lastWriteOk = false;
        return false;
    }
    const QByteArray eol = m_crlf ? "\r\n" : "\n";
    QByteArray text;
    for (const QByteArray &l : m_lines)
        text += l + eol;
    // QSaveFile writes a temporary file and renames it over the old one.
    QSaveFile f(m_fileName);
    m_lastWriteOk = f.open(QIODevice::WriteOnly) && f.write(text) == text.size() && f.commit();
    ++m_fileWrites;
    if (m_lastWriteOk)
        m_dirty = false;
    return m_lastWriteOk;
}

QString QuotedIniValue(QString text)
{
    text.replace('\n', ' ');
    const bool quotedAlready = text.size() >= 2 && text.front() == text.back() && (text.front() == '"' || text.front() == '\'');
    return text.trimmed() != text || quotedAlready ? '"' + text + '"' : text;
}

} // namespace platform
