/*
 * Converts between Unicode text and Windows-1252 bytes, and builds messages naming the first
 * character that has no byte. Bytes below 0x80 and from 0xA0 up map to the same code point, while
 * 0x80..0x9F go through kHigh. cp1252Byte does the reverse lookup. ToCp1252, FirstOutsideCp1252
 * and the message functions all rely on it, so what counts as writable is decided in one place.
 * Cp1252TextProblem finds the line, Cp1252FileProblem wraps the named character into a sentence,
 * and FirstOutsideCp1252Named names it.
 */
#include "Cp1252.h"

#include "HiddenCharacters.h"

#include <optional>

namespace platform {
namespace {
// 0x80..0x9F; 0 marks the five unused codes, which map to the C1 control of
// the same number (what Windows does for them as well).
const char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};
} // namespace

QString FromCp1252(QByteArrayView bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // A zero entry falls through to QChar(b). cp1252Byte maps that code back to the same byte,
        // so every byte survives a round trip.
        if (b >= 0x80 && b < 0xA0 && kHigh[b - 0x80])
            out.append(QChar(kHigh[b - 0x80]));
        else
            out.append(QChar(b));
    }
    return out;
}

namespace {
// The byte for a character; nothing when Windows-1252 has no code for it.
std::optional<char> cp1252Byte(char16_t u)
{
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return char(u);
    // A linear search of the 32 entries. An unused slot matches only the code equal to its own
    // byte number.
    for (int i = 0; i < 32; ++i)
        if ((kHigh[i] && kHigh[i] == u) || (!kHigh[i] && u == 0x80 + i))
            return char(0x80 + i);
    return std::nullopt;
}
} // namespace

QByteArray ToCp1252(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    // Each UTF-16 unit is looked up alone, so a character outside the BMP becomes two '?'.
    for (QChar ch : text)
        out.append(cp1252Byte(ch.unicode()).value_or('?'));
    return out;
}

qsizetype FirstOutsideCp1252(QStringView text)
{
    // The index counts UTF-16 units, not characters.
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!cp1252Byte(text[i].unicode()))
            return i;
    return -1;
}

QString FirstOutsideCp1252Named(QStringView text)
{
    const qsizetype at = FirstOutsideCp1252(text);
    if (at < 0)
        return QString();
    const QChar first = text[at];
    // A high surrogate followed by a low one is joined into one code and shown as both units. For
    // example, U+1F600 becomes "U+1F600", and U+0141 is padded to four digits as "U+0141".
    const bool pair = first.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate();
    const char32_t code = pair ? QChar::surrogateToUcs4(first, text[at + 1]) : first.unicode();
    const QString number = QStringLiteral("U+%1").arg(uint(code), 4, 16, QLatin1Char('0')).toUpper();
    if (IsHiddenCharacter(code))
        return number;
    return QStringLiteral("\"%1\" (%2)").arg(text.sliced(at, pair ? 2 : 1), number);
}

QString Cp1252FileProblem(QStringView text, const QString &what)
{
    const QString named = FirstOutsideCp1252Named(text);
    if (named.isEmpty())
        return QString();
    return QStringLiteral("The character %1 in %2 has no code in Windows-1252, the file's character set.").arg(named, what);
}

QString Cp1252TextProblem(QStringView text)
{
    const qsizetype at = FirstOutsideCp1252(text);
    if (at < 0)
        return QString();
    const qsizetype line = text.first(at).count(u'\n') + 1;
    return Cp1252FileProblem(text.sliced(at), QStringLiteral("line %1").arg(line));
}

} // namespace platform
