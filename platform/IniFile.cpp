#include "IniFile.h"

#include "FileSave.h"
#include "FileState.h"
#include "RegularFile.h"
#include "TextLines.h"

#include "Cp1252.h"

#include <QFile>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>

#include <sys/stat.h>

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

// `utf8`: the text is UTF-8, where 0xA0 is a part of a character, not a blank.
QByteArrayView trimmedBytes(QByteArrayView b, bool utf8 = false)
{
    auto blank = [utf8](char c) { return isBlank(c) && !(utf8 && c == char(0xA0)); };
    while (!b.isEmpty() && blank(b.front()))
        b = b.sliced(1);
    while (!b.isEmpty() && blank(b.back()))
        b.chop(1);
    return b;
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

// The key name of an entry line as it stands; nothing for comments and lines
// without '='.
std::optional<QByteArrayView> entryName(const QByteArray &line)
{
    const qsizetype eq = line.indexOf('=');
    if (eq < 0)
        return std::nullopt;
    const QByteArrayView name = QByteArrayView(line).first(eq);
    if (trimmedBytes(name).startsWith(';'))
        return std::nullopt;
    return name;
}

// Whether the entry `line` of `key` and `value`, in `section`, reads back
// as that one entry and nothing else. Lines end at a LF: one in any of them
// would start lines of its own, which could read as sections or entries.
// A CR or NUL stays within its line and reads back as it was (parameter
// names may hold any byte, and a name the file holds is written back).
bool readsBackAsWritten(const QString &section, const QString &key, const QString &value, const QByteArray &line)
{
    const QLatin1Char lf('\n');
    return !section.contains(lf) && !key.contains(lf) && !value.contains(lf) && !section.contains(QLatin1Char(']'))
           && !isHeader(line, nullptr) && !key.trimmed().startsWith(QLatin1Char(';'));
}

// An integer as a value holds it: decimal, or hex after "0x" or "$".
std::optional<int> integerValue(const QString &s)
{
    if (s.isEmpty())
        return std::nullopt;
    bool ok = false;
    int v = 0;
    if (s.startsWith("0x", Qt::CaseInsensitive) || s.startsWith('$'))
        v = s.mid(s.startsWith('$') ? 1 : 2).toInt(&ok, 16);
    else
        v = s.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return v;
}

QString unquote(QString v)
{
    v = v.trimmed();
    if (v.size() >= 2 && ((v.front() == '"' && v.back() == '"') || (v.front() == '\'' && v.back() == '\'')))
        v = v.mid(1, v.size() - 2);
    return v;
}

// A name as the lookups key it: trimmed, each character folded as a
// comparison without regard to case folds it, so two names are the same key
// when they compare equal so. ASCII names, by far the most, are folded as the
// bytes stand.
QByteArray foldedKey(const QString &name)
{
    QString folded = name.trimmed();
    for (QChar &c : folded)
        c = c.toCaseFolded();
    return folded.toUtf8();
}

// A name as the file holds it; `utf8`: the file is UTF-8 (a byte order mark
// says so), and a name that is UTF-8 is read as such.
QByteArray foldedKey(QByteArrayView raw, bool utf8 = false)
{
    const QByteArrayView t = trimmedBytes(raw, utf8);
    if (!std::all_of(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        if (utf8)
            if (const std::optional<QString> text = Utf8Text(t))
                return foldedKey(*text);
        return foldedKey(FromCp1252(t));
    }
    QByteArray key(t.toByteArray());
    for (char &c : key)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return key;
}

// The file's lines one by one, through a buffer a little larger than the
// longest line taken: a line without end is never held whole. A byte order
// mark in front is passed over (one of UTF-16 refuses the file), and a file whose first line ends in a CR
// alone has CR line ends throughout (TextLines.h).
class LineReader {
public:
    explicit LineReader(QFile &file)
        : m_file(file)
    {
    }
    enum Result { Line, End, TooLong, Failed };
    // The next line without its line end; `crlf` is set when it ended in CR LF.
    // A read that failed is no end of the file, wherever it falls: what
    // follows would be lost by the next write.
    Result next(QByteArray &line, bool &crlf)
    {
        for (;;) {
            const QByteArrayView rest = QByteArrayView(m_buffer).sliced(m_at);
            // Told by the first four bytes, or by fewer when a line ends in
            // them: the line must not be taken before its coding is known.
            if (m_number == 0 && !m_markChecked
                && (rest.size() >= 4 || m_ended || rest.first(std::min<qsizetype>(rest.size(), 4)).contains('\n')
                    || rest.first(std::min<qsizetype>(rest.size(), 4)).contains('\r'))) {
                m_markChecked = true;
                m_codingFault = TextCodingFault(rest);
                if (!m_codingFault.isEmpty())
                    return Failed;
                if (rest.startsWith(kUtf8ByteOrderMark)) {
                    m_mark = true;
                    m_at += kUtf8ByteOrderMark.size();
                    m_bytes += kUtf8ByteOrderMark.size();
                    continue;
                }
            }
            // The line end is told once a byte follows the first CR.
            const qsizetype lf = rest.indexOf('\n');
            const qsizetype cr = rest.indexOf('\r');
            if (m_end == 0 && (lf >= 0 || m_ended || (cr >= 0 && crRowEndsBefore(rest, cr))))
                m_end = LineEndOf(rest);
            // In a file of CR line ends a LF, or a CR LF, ends a line too; a CR
            // at the buffer's end waits for the byte behind it.
            const qsizetype stop = m_end == '\r' ? (cr < 0 ? lf : lf < 0 ? cr : std::min(cr, lf)) : m_end == '\n' ? lf : -1;
            const bool crAtEnd = m_end == '\r' && stop >= 0 && stop == cr && cr + 1 == rest.size() && !m_ended;
            if ((stop < 0 || crAtEnd) && !m_ended && rest.size() <= kMaxIniLineLength + 1) {
                if (!fill())
                    return Failed;
                continue;
            }
            if (stop < 0 && rest.isEmpty())
                return End;
            QByteArrayView l = stop < 0 ? rest : rest.first(stop);
            qsizetype taken = stop < 0 ? rest.size() : stop + 1;
            if (m_end == '\r' && stop >= 0 && stop == cr && cr + 1 < rest.size() && rest[cr + 1] == '\n')
                ++taken; // CR LF: one line end
            ++m_number;
            if (stop >= 0 && m_end == '\n' && l.endsWith('\r')) {
                l.chop(1);
                crlf = true;
            } else if (stop < 0 && l.endsWith('\r')) {
                l.chop(1);
            }
            if (l.size() > kMaxIniLineLength)
                return TooLong;
            line = l.toByteArray();
            m_at += taken;
            m_bytes += taken;
            return Line;
        }
    }
    // The number of the line read last, from 1.
    qint64 Number() const { return m_number; }
    // The bytes read so far.
    qint64 Bytes() const { return m_bytes; }
    // The file began with a byte order mark.
    bool Mark() const { return m_mark; }
    // Why the file is not read as text (TextCodingFault), when Failed says so.
    const QString &CodingFault() const { return m_codingFault; }

private:
    // Whether a byte other than a CR follows the row of CRs at `at`: only
    // then does the row tell the line end.
    static bool crRowEndsBefore(QByteArrayView rest, qsizetype at)
    {
        while (at < rest.size() && rest[at] == '\r')
            ++at;
        return at < rest.size();
    }
    // Reads more of the file behind what is left; false when the read failed.
    bool fill()
    {
        m_buffer.remove(0, m_at);
        m_at = 0;
        // Small: a reader of some sections stops soon after the last of them.
        constexpr qint64 kChunk = 16 * 1024;
        const qsizetype had = m_buffer.size();
        m_buffer.resize(had + kChunk);
        const qint64 got = m_file.read(m_buffer.data() + had, kChunk);
        m_buffer.resize(had + std::max<qint64>(got, 0));
        if (got < 0 || m_file.error() != QFileDevice::NoError)
            return false;
        m_ended = got == 0;
        return true;
    }

    QFile &m_file;
    QByteArray m_buffer;
    qsizetype m_at = 0;     // where the next line starts in m_buffer
    bool m_ended = false;   // the file has no more bytes
    bool m_markChecked = false;
    bool m_mark = false;
    QString m_codingFault;
    char m_end = 0;         // the line end, once told
    qint64 m_number = 0;
    qint64 m_bytes = 0;
};

// Why a read ended early: the number of a line too long to read, more
// bytes than the limit (a file that grew since its size was checked, or one
// that is no plain file), or the system's reason for a read that failed.
struct ReadEnd {
    qint64 longLine = 0;
    bool tooLarge = false;
    QString error;
    bool mark = false; // the file began with a byte order mark
};

// Hands the file's lines to `take` until it returns false or the file ends,
// with whether the file began with a byte order mark; `crlf` is set when a
// line ended in CR LF.
template <class Take>
ReadEnd readLines(QFile &file, qint64 maxBytes, bool &crlf, Take take)
{
    LineReader lines(file);
    QByteArray line;
    for (;;) {
        switch (lines.next(line, crlf)) {
        case LineReader::End: return {0, false, {}, lines.Mark()};
        case LineReader::TooLong: return {lines.Number(), false, {}};
        case LineReader::Failed: return {0, false, lines.CodingFault().isEmpty() ? file.errorString() : lines.CodingFault()};
        case LineReader::Line:
            if (lines.Bytes() > maxBytes)
                return {0, true, {}};
            if (!take(line, lines.Mark()))
                return {0, false, {}, lines.Mark()};
            break;
        }
    }
}

} // namespace

bool TIniFile::openToRead(QFile &file, const QString &fileName)
{
    QString error;
    if (platform::OpenRegularFile(file, fileName, &error))
        return true;
    // Only a path that is not there reads as an empty file. A FIFO or
    // device has no size to check before reading and may never end: refused
    // as over any limit. A file that is there but would not open (no
    // permission, no handle left, a failing disk) is refused with the
    // system's reason: written, it would lose all it holds.
    struct stat st {};
    const bool found = ::stat(QFile::encodeName(fileName).constData(), &st) == 0;
    if (!found && (errno == ENOENT || errno == ENOTDIR))
        return false;
    if (found && !S_ISREG(st.st_mode))
        refuseSize();
    else
        refuseRead(error);
    return false;
}

void TIniFile::refuse(qint64 longLine, bool tooLarge, const QString &error)
{
    if (tooLarge)
        refuseSize();
    else if (longLine > 0)
        refuseLine(longLine);
    else if (!error.isEmpty())
        refuseRead(error);
}

TIniFile::TIniFile(const QString &fileName, Start start, qint64 maxBytes)
    : m_fileName(fileName)
    , m_maxBytes(maxBytes)
{
    m_sections.emplace_back();
    m_inMemory = start == InMemory;
    if (start != Read)
        return;
    QFile f(fileName);
    if (!openToRead(f, fileName))
        return;
    if (f.size() > maxBytes) {
        refuseSize();
        return;
    }
    const std::optional<FileState> before = FileStateOf(f.handle());
    bool crlf = f.size() == 0;
    const ReadEnd end = readLines(f, maxBytes, crlf, [this](const QByteArray &line, bool) {
        addLine(line);
        return true;
    });
    refuse(end.longLine, end.tooLarge, end.error);
    if (!Refused() && !UnchangedSince(before, f.handle(), fileName))
        refuseRead(ChangedWhileReadReason());
    if (Refused())
        return;
    m_crlf = crlf;
    m_mark = end.mark;
    indexSections();
    // A file of one line end holds no line.
    QList<QByteArray> &top = m_sections.front().lines;
    if (m_sections.size() == 1 && top.size() == 1 && top.front().isEmpty())
        top.clear();
}

TIniFile::TIniFile(const QString &fileName, const QStringList &sections, qint64 maxBytes)
    : m_fileName(fileName)
    , m_maxBytes(maxBytes)
    , m_partial(true)
{
    m_sections.emplace_back();
    QFile f(fileName);
    if (!openToRead(f, fileName))
        return;
    if (f.size() > maxBytes) {
        refuseSize();
        return;
    }
    const std::optional<FileState> before = FileStateOf(f.handle());
    QSet<QByteArray> missing;
    for (const QString &s : sections)
        missing.insert(foldedKey(s));
    bool crlf = false;
    bool keeping = false;
    const ReadEnd end = readLines(f, maxBytes, crlf, [&](const QByteArray &line, bool mark) {
        QByteArrayView name;
        if (isHeader(line, &name)) {
            if (missing.isEmpty())
                return false; // the last section looked for has ended
            keeping = missing.remove(foldedKey(name, mark));
        }
        if (keeping)
            addLine(line);
        return true;
    });
    refuse(end.longLine, end.tooLarge, end.error);
    if (!Refused() && !UnchangedSince(before, f.handle(), fileName))
        refuseRead(ChangedWhileReadReason());
    m_mark = end.mark;
    indexSections();
}

void TIniFile::indexSections()
{
    // Names are keyed as the file's coding reads them, known once it is read.
    m_sectionIndex.clear();
    for (std::size_t i = 1; i < m_sections.size(); ++i) {
        QByteArrayView name;
        if (!m_sections[i].erased && isHeader(m_sections[i].header, &name)) {
            const QByteArray key = foldedKey(name, m_mark);
            if (!m_sectionIndex.contains(key))
                m_sectionIndex.insert(key, qsizetype(i));
        }
    }
}

void TIniFile::addLine(const QByteArray &line)
{
    QByteArrayView name;
    if (!isHeader(line, &name)) {
        m_sections.back().lines.append(line);
        return;
    }
    Section s;
    s.header = line;
    m_sections.push_back(std::move(s));
    // Lookups find the first section of a name.
    const QByteArray key = foldedKey(name, m_mark);
    if (!m_sectionIndex.contains(key))
        m_sectionIndex.insert(key, qsizetype(m_sections.size()) - 1);
}

void TIniFile::refuseLine(qint64 line)
{
    m_sections.resize(1);
    m_sections.front() = Section{};
    m_sectionIndex.clear();
    m_refusedLine = line;
}

void TIniFile::refuseSize()
{
    refuseLine(0);
    m_tooLarge = true;
}

void TIniFile::refuseRead(const QString &reason)
{
    refuseLine(0);
    // Never empty: an empty reason would not refuse the file.
    m_readError = reason.isEmpty() ? QStringLiteral("Unknown error") : reason;
}

TIniFile::~TIniFile()
{
    if (m_dirty)
        UpdateFile();
}

qsizetype TIniFile::findSection(const QString &section) const
{
    return m_sectionIndex.value(foldedKey(section), -1);
}

qsizetype TIniFile::findKey(const Section &s, const QString &key) const
{
    if (!s.keysIndexed) {
        for (qsizetype i = 0; i < s.lines.size(); ++i)
            if (const auto name = entryName(s.lines[i])) {
                const QByteArray k = foldedKey(*name, m_mark);
                if (!s.keys.contains(k))
                    s.keys.insert(k, i);
            }
        m_linesLookedAt += s.lines.size();
        s.keysIndexed = true;
    }
    return s.keys.value(foldedKey(key), -1);
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    const qsizetype h = findSection(section);
    if (h < 0)
        return def;
    const Section &s = m_sections[std::size_t(h)];
    const qsizetype k = findKey(s, key);
    if (k < 0)
        return def;
    const QByteArray &l = s.lines[k];
    return unquote(decoded(QByteArrayView(l).sliced(l.indexOf('=') + 1)));
}

QString TIniFile::decoded(QByteArrayView bytes) const
{
    // A byte order mark says UTF-8, as every text reader of the program
    // takes it; bytes that are no UTF-8 are read as the program's own code.
    if (m_mark)
        if (const std::optional<QString> text = Utf8Text(bytes))
            return *text;
    return FromCp1252(bytes);
}

QByteArray TIniFile::encoded(const QString &text) const { return m_mark ? text.toUtf8() : ToCp1252(text); }

qint64 TIniFile::KeyLine(const QString &section, const QString &key) const
{
    const qsizetype h = findSection(section);
    if (h < 0 || m_partial)
        return 0;
    const qsizetype k = findKey(m_sections[std::size_t(h)], key);
    if (k < 0)
        return 0;
    qint64 line = 0;
    for (qsizetype i = 0; i < h; ++i) {
        const Section &s = m_sections[std::size_t(i)];
        line += (i > 0 ? 1 : 0) + s.lines.size();
    }
    return line + (h > 0 ? 1 : 0) + k + 1;
}

std::optional<int> TIniFile::ReadIntegerIn(const QString &section, const QString &key, int def, int min, int max,
                                           QString *refusal) const
{
    if (!ValueExists(section, key))
        return def;
    const QString text = ReadString(section, key, QString());
    const std::optional<int> v = integerValue(text);
    if (v && *v >= min && *v <= max)
        return *v;
    if (refusal)
        *refusal = QStringLiteral("%1=%2 in line %3, section [%4]: the value must be a whole number from %5 to %6")
                       .arg(key, text)
                       .arg(KeyLine(section, key))
                       .arg(section)
                       .arg(min)
                       .arg(max);
    return std::nullopt;
}

int TIniFile::ReadInteger(const QString &section, const QString &key, int def) const
{
    return integerValue(ReadString(section, key, QString())).value_or(def);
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
    const QByteArray line = encoded(key.trimmed()) + '=' + encoded(value);
    if (!readsBackAsWritten(section, key, value, line)) {
        m_writeRefused = true;
        return false;
    }
    // A character the file's code page has no code for would be written as
    // '?' and read back as one: the value is refused, naming it. A file
    // that begins with a byte order mark is UTF-8, and holds any.
    const QString outside = m_mark ? QString()
                          : !FirstOutsideCp1252Named(section).isEmpty()
                                ? Cp1252FileProblem(section, QStringLiteral("[%1]").arg(section))
                                : Cp1252FileProblem(key + value, QStringLiteral("%1=%2").arg(key.trimmed(), value));
    if (!outside.isEmpty()) {
        if (m_writeRefusal.isEmpty())
            m_writeRefusal = outside;
        m_writeRefused = true;
        return false;
    }
    const qsizetype h = findSection(section);
    if (h < 0) {
        Section &tail = lastSection();
        const QByteArray *last = !tail.lines.isEmpty() ? &tail.lines.back()
                                 : &tail != &m_sections.front() ? &tail.header : nullptr;
        if (last && !trimmedBytes(*last).isEmpty())
            tail.lines.append(QByteArray());
        // Found again as the file will read it back: by the name the header holds.
        addLine('[' + encoded(section.trimmed()) + ']');
        addLine(line);
        return changed();
    }
    Section &s = m_sections[std::size_t(h)];
    const qsizetype k = findKey(s, key);
    const std::optional<QByteArrayView> name = entryName(line);
    const QByteArray lineKey = name ? foldedKey(*name, m_mark) : QByteArray();
    if (k >= 0) {
        s.lines[k] = line;
        // A key that does not read back as the one replaced.
        if (!name || lineKey != foldedKey(key))
            forgetKeys(s);
        return changed();
    }
    // New key: behind the last non-empty line of its section, so no entry follows it.
    qsizetype insertAt = s.lines.size();
    while (insertAt > 0 && trimmedBytes(s.lines[insertAt - 1]).isEmpty())
        --insertAt;
    s.lines.insert(insertAt, line);
    if (name && !s.keys.contains(lineKey))
        s.keys.insert(lineKey, insertAt);
    return changed();
}

bool TIniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    return WriteString(section, key, QString::number(value));
}

bool TIniFile::WriteFloat(const QString &section, const QString &key, double value)
{
    return WriteString(section, key, QString::number(value, 'f', QLocale::FloatingPointShortest));
}

bool TIniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    return WriteString(section, key, value ? "1" : "0");
}

bool TIniFile::SectionExists(const QString &section) const { return findSection(section) >= 0; }

bool TIniFile::ValueExists(const QString &section, const QString &key) const
{
    const qsizetype h = findSection(section);
    return h >= 0 && findKey(m_sections[std::size_t(h)], key) >= 0;
}

QStringList TIniFile::ReadSection(const QString &section) const
{
    QStringList keys;
    const qsizetype h = findSection(section);
    if (h < 0)
        return keys;
    for (const QByteArray &line : m_sections[std::size_t(h)].lines)
        if (const auto name = entryName(line))
            // A name of blanks alone (a UTF-8 no-break space, say) is none.
            if (const QString key = decoded(trimmedBytes(*name, m_mark)).trimmed(); !key.isEmpty())
                keys << key;
    return keys;
}

QStringList TIniFile::ReadSections() const
{
    QStringList out;
    QByteArrayView name;
    for (std::size_t i = 1; i < m_sections.size(); ++i)
        if (!m_sections[i].erased && isHeader(m_sections[i].header, &name))
            out << decoded(trimmedBytes(name, m_mark)).trimmed();
    return out;
}

bool TIniFile::EraseSection(const QString &section)
{
    const qsizetype h = findSection(section);
    if (h < 0)
        return true;
    Section &s = m_sections[std::size_t(h)];
    QByteArrayView name;
    isHeader(s.header, &name);
    const QByteArray key = foldedKey(name, m_mark);
    s = Section{};
    s.erased = true;
    // The next section of that name is the one found now.
    m_sectionIndex.remove(key);
    for (std::size_t i = std::size_t(h) + 1; i < m_sections.size(); ++i)
        if (!m_sections[i].erased && isHeader(m_sections[i].header, &name) && foldedKey(name, m_mark) == key) {
            m_sectionIndex.insert(key, qsizetype(i));
            break;
        }
    return changed();
}

bool TIniFile::DeleteKey(const QString &section, const QString &key)
{
    const qsizetype h = findSection(section);
    if (h < 0)
        return true;
    Section &s = m_sections[std::size_t(h)];
    const qsizetype k = findKey(s, key);
    if (k < 0)
        return true;
    s.lines.removeAt(k);
    forgetKeys(s);
    return changed();
}

TIniFile::Section &TIniFile::lastSection()
{
    // The lines before the first header are never erased.
    auto last = std::find_if(m_sections.rbegin(), m_sections.rend(), [](const Section &s) { return !s.erased; });
    return *last;
}

void TIniFile::forgetKeys(const Section &s)
{
    s.keys.clear();
    s.keysIndexed = false;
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
    if (!m_dirty || m_inMemory)
        return true;
    if (m_partial || Refused() || m_writeRefused) {
        m_lastWriteOk = false;
        // A file that could not be read is not written, for the same reason.
        m_lastWriteError = m_readError.isEmpty() ? m_writeRefusal : m_readError;
        return false;
    }
    m_lastWriteError.clear();
    m_lastWriteOk = SaveFileWhole(m_fileName, Text(), &m_lastWriteError);
    ++m_fileWrites;
    if (m_lastWriteOk)
        m_dirty = false;
    return m_lastWriteOk;
}

QByteArray TIniFile::Text() const
{
    const QByteArray eol = m_crlf ? "\r\n" : "\n";
    // A mark the file had stays: the lines kept are its bytes as they were.
    QByteArray text = m_mark ? kUtf8ByteOrderMark.toByteArray() : QByteArray();
    for (const Section &s : m_sections) {
        if (s.erased)
            continue;
        if (&s != &m_sections.front())
            text += s.header + eol;
        for (const QByteArray &l : s.lines)
            text += l + eol;
    }
    return text;
}

QString RefusalReason(const TIniFile &ini)
{
    if (ini.RefusedLine() > 0)
        return QStringLiteral("Line %1 is longer than %2 characters").arg(ini.RefusedLine()).arg(kMaxIniLineLength);
    if (ini.TooLarge())
        return TooLargeReason(ini.MaxBytes());
    return ini.ReadError();
}

QString QuotedIniValue(QString text)
{
    text.replace('\n', ' ');
    const bool quotedAlready = text.size() >= 2 && text.front() == text.back() && (text.front() == '"' || text.front() == '\'');
    return text.trimmed() != text || quotedAlready ? '"' + text + '"' : text;
}

} // namespace platform
