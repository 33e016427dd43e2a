#include "HiddenCharacters.h"

#include <QChar>

namespace platform {

bool IsHiddenCharacter(char32_t c)
{
    if (c < 0x20 || (c >= 0x7f && c <= 0x9f))
        return true;
    switch (QChar::category(c)) {
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        // Letters by their category, blank by their look.
        return c == 0x115f || c == 0x1160 || c == 0x3164 || c == 0xffa0;
    }
}

QString WithoutHiddenCharacters(QStringView text)
{
    QString kept;
    kept.reserve(text.size());
    // By code point: format characters lie beyond the first plane too (tags).
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const char32_t c = pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
        if (!IsHiddenCharacter(c))
            kept.append(text.sliced(i, pair ? 2 : 1));
        i += pair ? 1 : 0;
    }
    return kept;
}

} // namespace platform
