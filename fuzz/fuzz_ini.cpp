// The INI file reader and writer: every name it lists must be found again, a
// value written under a listed name must replace that entry, and the file
// written must read back with the same sections and the values written.
// Sections read alone read as they do in the whole file. Its lookups find
// what a plain walk through the lines finds (after a byte order mark, at the
// line ends the text uses, in UTF-8 after the mark): the first section of a name,
// its first entry of a key. A limit below the file's size refuses it.

#include "FuzzSupport.h"

#include "platform/Cp1252.h"
#include "platform/IniFile.h"
#include "platform/TextLines.h"

#include <optional>
#include <utility>
#include <vector>

using platform::TIniFile;

namespace {
fuzz::ScratchFile *g_file = nullptr;

// The bytes of `b` without the blanks of Windows-1252 text at its edges;
// in UTF-8 text 0xA0 is a part of a character.
QByteArrayView trimmed(QByteArrayView b, bool utf8 = false)
{
    auto blank = [utf8](char c) { return c == ' ' || (c >= '\t' && c <= '\r') || (!utf8 && c == char(0xA0)); };
    while (!b.isEmpty() && blank(b.front()))
        b = b.sliced(1);
    while (!b.isEmpty() && blank(b.back()))
        b.chop(1);
    return b;
}

// The value of `key` in `section` as a walk through the lines finds it: the
// first header whose name is `section` without regard to case, in it the
// first entry (not a comment) of `key`, its value trimmed and unquoted;
// nothing when there is none.
std::optional<QString> walkedValue(const QByteArray &text, const QString &section, const QString &key)
{
    // A file that begins with a UTF-8 byte order mark is UTF-8 text, where
    // its bytes are UTF-8.
    const bool utf8 = text.startsWith(platform::kUtf8ByteOrderMark);
    auto decoded = [utf8](QByteArrayView raw) {
        const std::optional<QString> t = utf8 ? platform::Utf8Text(raw) : std::nullopt;
        return t ? *t : platform::FromCp1252(raw);
    };
    auto same = [&decoded, utf8](QByteArrayView raw, const QString &name) {
        return decoded(trimmed(raw, utf8)).trimmed().compare(name.trimmed(), Qt::CaseInsensitive) == 0;
    };
    bool inSection = false;
    bool found = false;
    for (const QByteArray &line : platform::TextLines(text)) {
        const QByteArrayView t = trimmed(line);
        if (t.size() >= 2 && t.front() == '[' && t.indexOf(']') > 0) {
            if (found)
                return std::nullopt; // only the first section of the name is looked in
            inSection = same(t.sliced(1, t.indexOf(']') - 1), section);
            found = inSection;
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        if (!inSection || eq < 0 || trimmed(QByteArrayView(line).first(eq)).startsWith(';')
            || !same(QByteArrayView(line).first(eq), key))
            continue;
        QString v = decoded(QByteArrayView(line).sliced(eq + 1)).trimmed();
        if (v.size() >= 2 && v.front() == v.back() && (v.front() == '"' || v.front() == '\''))
            v = v.mid(1, v.size() - 2);
        return v;
    }
    return std::nullopt;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    g_file = new fuzz::ScratchFile(QStringLiteral("settings.ini"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString &path = g_file->Write(data, size);
    const QString fuzzSection = QStringLiteral("Fuzz");
    QStringList sections;
    std::vector<std::pair<QString, QString>> written;
    {
        // Over its limit: refused unread; at its limit: read.
        FUZZ_CHECK(TIniFile(path, TIniFile::Read, qint64(size) - 1).TooLarge());
        FUZZ_CHECK(TIniFile(path, {QStringLiteral("A")}, qint64(size) - 1).TooLarge());
        FUZZ_CHECK(!TIniFile(path, TIniFile::Read, qint64(size)).TooLarge());
    }
    {
        // Every other section read alone, and one that is not there: each
        // reads as in the whole file.
        const TIniFile whole(path);
        if (!whole.Refused()) {
            const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
            for (const QString &s : whole.ReadSections())
                for (const QString &k : whole.ReadSection(s)) {
                    const std::optional<QString> walked = walkedValue(text, s, k);
                    FUZZ_CHECK(walked.has_value() && whole.ValueExists(s, k));
                    FUZZ_CHECK(whole.ReadString(s, k, QString()) == walked.value_or(QString()));
                }
        }
        const QStringList all = whole.ReadSections();
        QStringList asked{QStringLiteral("Absent")};
        for (qsizetype i = 0; i < all.size(); i += 2)
            asked << all[i];
        const TIniFile some(path, asked);
        for (const QString &s : asked) {
            FUZZ_CHECK(some.SectionExists(s) == whole.SectionExists(s));
            const QStringList keys = whole.ReadSection(s);
            FUZZ_CHECK(some.ReadSection(s) == keys);
            for (const QString &k : keys)
                FUZZ_CHECK(some.ReadString(s, k, QStringLiteral("?")) == whole.ReadString(s, k, QStringLiteral("?")));
        }
    }
    {
        // A file in a coding the reader does not take (UTF-16, UTF-32) is
        // refused, and a refused file is never written: it stays as it was.
        TIniFile ini(path);
        if (ini.Refused()) {
            FUZZ_CHECK(!ini.ReadError().isEmpty());
            ini.WriteString(fuzzSection, QStringLiteral("Key"), QStringLiteral("v"));
            FUZZ_CHECK(!ini.UpdateFile());
            FUZZ_CHECK(g_file->Read() == QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
            return 0;
        }
        sections = ini.ReadSections();
        for (const QString &s : sections) {
            FUZZ_CHECK(ini.SectionExists(s));
            const QStringList keys = ini.ReadSection(s);
            for (const QString &k : keys) {
                FUZZ_CHECK(ini.ValueExists(s, k));
                ini.ReadInteger(s, k, 0);
                ini.ReadFloat(s, k, 0);
                ini.ReadBool(s, k, false);
            }
            if (keys.isEmpty() || s.compare(fuzzSection, Qt::CaseInsensitive) == 0)
                continue;
            // A listed name is written in place, not added a second time.
            const QString &k = keys.back();
            ini.WriteString(s, k, QStringLiteral("7"));
            FUZZ_CHECK(ini.ReadSection(s).size() == keys.size());
            FUZZ_CHECK(ini.ReadInteger(s, k, 0) == 7);
            written.emplace_back(s, k);
        }
        ini.WriteString(fuzzSection, QStringLiteral("Key"), QStringLiteral("v"));
        FUZZ_CHECK(ini.UpdateFile());
    }

    TIniFile again(path);
    QStringList expected = sections;
    if (!expected.contains(fuzzSection, Qt::CaseInsensitive))
        expected << fuzzSection;
    FUZZ_CHECK(again.ReadSections() == expected);
    for (const auto &[s, k] : written)
        FUZZ_CHECK(again.ReadInteger(s, k, 0) == 7);
    FUZZ_CHECK(again.ReadString(fuzzSection, QStringLiteral("Key"), QString()) == QStringLiteral("v"));
    return 0;
}
