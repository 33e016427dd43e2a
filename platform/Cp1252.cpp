#include "Cp1252.h"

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
    for (QChar ch : text)
        out.append(cp1252Byte(ch.unicode()).value_or('?'));
    return out;
}

qsizetype FirstOutsideCp1252(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!cp1252Byte(text[i].unicode()))
            return i;
    return -1;
}

} // namespace platform
