#include "IniFile.h"

#include "Cp1252.h"

#include <QFile>
#include <QSaveFile>

#include <cstdlib>

namespace platform {
namespace {


bool isHeader(const QByteArray &line, QByteArray *name)
{
    const QByteArray t = line.trimmed();
    if (t.size() < 2 || t.front() != '[')
        return false;
    const int close = t.indexOf(']');
    if (close < 0)
        return false;
    if (name)
        *name = t.mid(1, close - 1).trimmed();
    return true;
}

bool sameName(const QByteArray &a, const QString &b)
{
    return FromCp1252(a).compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

QString unquote(QString v)
{
    v = v.trimmed();
    if (v.size() >= 2 && ((v.front() == '"' && v.back() == '"') || (v.front() == '\'' && v.back() == '\'')))
        v = v.mid(1, v.size() - 2);
    return v;
}

} // namespace

TIniFile::TIniFile(const QString &fileName)
    : m_fileName(fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return;
    QByteArray all = f.readAll();
    m_crlf = all.isEmpty() || all.contains("\r\n");
    if (all.endsWith('\n'))
        all.chop(1);
    if (all.endsWith('\r'))
        all.chop(1);
    if (all.isEmpty())
        return;
    for (QByteArray line : all.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        m_lines.append(line);
    }
}

TIniFile::~TIniFile()
{
    if (m_dirty)
        UpdateFile();
}

int TIniFile::findSection(const QString &section) const
{
    QByteArray name;
    for (int i = 0; i < m_lines.size(); ++i)
        if (isHeader(m_lines[i], &name) && sameName(name, section))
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
    for (int i = header + 1; i < end; ++i) {
        const QByteArray &l = m_lines[i];
        const int eq = l.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray k = l.left(eq).trimmed();
        if (k.startsWith(';'))
            continue;
        if (sameName(k, key))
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
    m_dirty = true;
    if (m_batch > 0)
        return true;
    return UpdateFile();
}

bool TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    const QByteArray line = ToCp1252(key.trimmed()) + '=' + ToCp1252(value);
    int h = findSection(section);
    if (h < 0) {
        if (!m_lines.isEmpty() && !m_lines.back().trimmed().isEmpty())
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
    while (insertAt - 1 > h && m_lines[insertAt - 1].trimmed().isEmpty())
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
    for (int i = h + 1; i < end; ++i) {
        const int eq = m_lines[i].indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray k = m_lines[i].left(eq).trimmed();
        if (!k.isEmpty() && !k.startsWith(';'))
            keys << FromCp1252(k);
    }
    return keys;
}

QStringList TIniFile::ReadSections() const
{
    QStringList out;
    QByteArray name;
    for (const QByteArray &l : m_lines)
        if (isHeader(l, &name))
            out << FromCp1252(name);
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
    QSaveFile f(m_fileName);
    if (!f.open(QIODevice::WriteOnly)) {
        m_lastWriteOk = false;
        return false;
    }
    const QByteArray eol = m_crlf ? "\r\n" : "\n";
    for (const QByteArray &l : m_lines) {
        f.write(l);
        f.write(eol);
    }
    m_lastWriteOk = f.commit();
    if (m_lastWriteOk)
        m_dirty = false;
    return m_lastWriteOk;
}

} // namespace platform
