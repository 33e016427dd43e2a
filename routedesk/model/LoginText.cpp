/*
 * Cuts the colon-separated clipboard text into fields. Only a text that holds the marker and has
 * exactly three fields gives a user ID and a secret, both trimmed.
 */
#include "LoginText.h"

#include "ServiceReplies.h"

namespace routedesk {

int FieldCount(QStringView text)
{
    if (text.isEmpty())
        return 0;
    // The last character is left out of the count, so "a:b:c:" and "a:b:c" both have 3 fields.
    return 1 + int(text.first(text.size() - 1).count(u':'));
}

QString Field(QStringView text, int n)
{
    // A final colon is dropped here too, so the last field ends before it, the same way FieldCount
    // counts it.
    if (!text.isEmpty() && text.back() == u':')
        text.chop(1);
    qsizetype start = 0;
    for (int i = 1; i < n; ++i) {
        const qsizetype colon = text.indexOf(u':', start);
        if (colon < 0)
            return QString();
        start = colon + 1;
    }
    const qsizetype end = text.indexOf(u':', start);
    return text.sliced(start, (end < 0 ? text.size() : end) - start).toString();
}

bool HasLoginMarker(QStringView text)
{
    return text.contains(QLatin1String(kLoginMarker), Qt::CaseSensitive);
}

std::optional<LoginData> ParseLoginText(QStringView text)
{
    if (!HasLoginMarker(text) || FieldCount(text) != 3)
        return std::nullopt;
    return LoginData{TrimBlanks(Field(text, 2)), TrimBlanks(Field(text, 3))};
}

} // namespace routedesk
