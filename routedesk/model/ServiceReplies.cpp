/*
 * Parses the service's replies. SplitElements cuts a reply into its comma-separated elements, and
 * the parsers for the list, download and editor-page replies check the leading status element and
 * group the rest. TrimBlanks and ShownRefusal prepare texts for checks and for display.
 */
#include "ServiceReplies.h"

#include <algorithm>

namespace routedesk {
namespace {

constexpr QChar kQuote = u'"';
constexpr QChar kDelimiter = u',';

// Code 1 to 32: separators outside quotes. NUL ends the text.
bool isBlank(QChar c) { return c.unicode() >= 1 && c.unicode() <= 32; }

} // namespace

QStringList SplitElements(QStringView reply)
{
    QStringList out;
    const qsizetype nul = reply.indexOf(QChar(0));
    // Everything from the first NUL on is ignored.
    const QStringView text = nul < 0 ? reply : reply.first(nul);
    const qsizetype n = text.size();
    qsizetype p = 0;
    while (p < n && isBlank(text[p]))
        ++p;
    while (p < n) {
        QString element;
        if (text[p] == kQuote) {
            ++p;
            while (p < n) {
                if (text[p] == kQuote) {
                    // A doubled quote inside quotes stands for one quote: "a""b" in quotes gives
                    // a"b.
                    if (p + 1 < n && text[p + 1] == kQuote) {
                        element.append(kQuote);
                        p += 2;
                        continue;
                    }
                    ++p;
                    // After the closing quote, text that follows without a comma starts a new
                    // element, so "a"b gives a and b; an unclosed quote takes the rest of the
                    // text.
                    break;
                }
                element.append(text[p++]);
            }
        } else {
            const qsizetype start = p;
            // An unquoted element ends at a blank, a control character or a comma, so a b gives
            // two elements.
            while (p < n && text[p].unicode() > 32 && text[p] != kDelimiter)
                ++p;
            element = text.sliced(start, p - start).toString();
        }
        out.append(element);
        while (p < n && isBlank(text[p]))
            ++p;
        if (p < n && text[p] == kDelimiter) {
            // Only a comma that is the very last character adds the empty last element; "a, "
            // gives just a, since the blanks are skipped first.
            if (p + 1 == n)
                out.append(QString());
            do
                ++p;
            while (p < n && isBlank(text[p]));
        }
    }
    return out;
}

bool IsErrorReply(QStringView reply)
{
    return !reply.isEmpty() && reply.front() == u'#';
}

ListReply ParseListReply(QStringView reply)
{
    ListReply out;
    if (reply.isEmpty() || IsErrorReply(reply))
        return out;
    QStringList elements = SplitElements(reply);
    // Not even the unused first element: no list at all.
    if (elements.isEmpty()) {
        out.result = ListReply::BadFormat;
        return out;
    }
    // Words in place of a list (a refusal) are no list however many they are.
    if (elements.first() != QLatin1String("0")) {
        out.result = ListReply::Refused;
        return out;
    }
    elements.removeFirst();
    // "0,a,1,d,7" leaves four elements and one row, "0" alone gives zero rows and Ok, and "0,a,1"
    // is BadFormat.
    if (elements.size() % 4 != 0) {
        out.result = ListReply::BadFormat;
        return out;
    }
    for (qsizetype i = 0; i < elements.size(); i += 4)
        out.rows.append({elements[i], elements[i + 1], elements[i + 2], elements[i + 3]});
    out.result = ListReply::Ok;
    return out;
}

DownloadReply ParseDownloadReply(QStringView reply)
{
    DownloadReply out;
    if (reply.isEmpty() || IsErrorReply(reply))
        return out;
    QStringList elements = SplitElements(reply);
    // Unlike the list reply, a reply with no elements at all counts as Refused here, not
    // BadFormat.
    if (elements.isEmpty() || elements.first() != QLatin1String("0")) {
        out.result = DownloadReply::Refused;
        return out;
    }
    elements.removeFirst();
    // all_of is true for no elements at all, so a bare "0" is Empty as well.
    const bool blank = std::all_of(elements.cbegin(), elements.cend(),
                                   [](const QString &line) { return TrimBlanks(line).isEmpty(); });
    out.lines = elements;
    out.result = blank ? DownloadReply::Empty : DownloadReply::Ok;
    return out;
}

QString ShownRefusal(QStringView reply)
{
    const QString text = reply.toString().simplified();
    // A 500-character page becomes its first 300 characters plus "...", 303 in all.
    return text.size() <= kShownReplyChars ? text : text.first(kShownReplyChars) + QStringLiteral("...");
}

std::optional<QString> EditPagePath(QStringView reply)
{
    if (reply.isEmpty() || IsErrorReply(reply))
        return std::nullopt;
    const QStringList elements = SplitElements(reply);
    // The first element is not checked against "0", so any reply with at least two elements yields
    // its second.
    if (elements.size() < 2)
        return std::nullopt;
    return elements[1];
}

QString TrimBlanks(QStringView text)
{
    qsizetype b = 0, e = text.size();
    // Code 32 and below is cut from both ends; a text made only of such characters gives an empty
    // string.
    while (b < e && text[b].unicode() <= 32)
        ++b;
    while (e > b && text[e - 1].unicode() <= 32)
        --e;
    return text.sliced(b, e - b).toString();
}

} // namespace routedesk
