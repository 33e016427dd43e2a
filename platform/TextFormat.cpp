/*
 * Fills a template one character at a time. Plain text is copied, and %% gives one %. Each
 * placeholder (an optional 0, a width, then a letter) takes the next value in order. A placeholder
 * it does not know, or one with no value left, is copied as it stands.
 */
#include "TextFormat.h"

#include <vector>

namespace platform {

QString FormatText(const QString &templ, std::initializer_list<FormatArg> args)
{
    const std::vector<FormatArg> values(args);
    std::size_t next = 0;
    QString out;
    out.reserve(templ.size() + 16);
    for (qsizetype i = 0; i < templ.size(); ++i) {
        const QChar c = templ[i];
        // A % as the last character has nothing after it and is copied as text.
        if (c != u'%' || i + 1 >= templ.size()) {
            out += c;
            continue;
        }
        if (templ[i + 1] == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        // %[0][width](d|c|X|x|s)
        qsizetype j = i + 1;
        bool zero = false;
        if (templ[j] == u'0') {
            zero = true;
            ++j;
        }
        int width = 0;
        // The loop stops once the width reaches 100, so the width never grows past 999. A digit
        // left over is then read as the letter, and the placeholder is copied unfilled.
        while (j < templ.size() && templ[j].isDigit() && width < 100)
            width = width * 10 + templ[j++].digitValue();
        if (j >= templ.size()) {
            out += templ.mid(i);
            break;
        }
        const QChar conv = templ[j];
        // An unknown letter, or no value left, copies the placeholder and uses up no value, so
        // later values stay with later placeholders.
        if (!QStringLiteral("dcXxsu").contains(conv) || next >= values.size()) {
            out += templ.mid(i, j - i + 1);
            i = j;
            continue;
        }
        const FormatArg &v = values[next++];
        QString field;
        if (const long long *n = std::get_if<long long>(&v)) {
            // %c keeps only the low 8 bits, so 0x141 gives 'A' (0x41); a text value is taken as it
            // is, whatever the letter.
            if (conv == u'c')
                field = QChar(char16_t(*n & 0xFF));
            else if (conv == u'X')
                field = QString::number(*n, 16).toUpper();
            else if (conv == u'x')
                field = QString::number(*n, 16);
            else
                field = QString::number(*n);
        } else {
            field = std::get<QString>(v);
        }
        // The width only pads on the left and never cuts; zeros pad numbers only, so %05d of 42
        // gives 00042 and %05s of ab gives three spaces, then ab.
        if (field.size() < width)
            field = field.rightJustified(width, zero && conv != u's' ? u'0' : u' ');
        out += field;
        i = j;
    }
    return out;
}

} // namespace platform
