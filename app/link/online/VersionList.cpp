/*
 * Reads the maker's version list as text lines, where each line holding "###" starts an entry and
 * fixed offsets from it give that entry's lines. The small helpers (StrictInt, ParseVersionText,
 * the header splitters, LineAt, SeparatorLines) serve every reader. VersionListProblem vets
 * downloaded bytes, ReadNewestVersions feeds the version checks, and MakeTabs, RowsForTab and
 * DescribeEntry give the window its tabs, rows and text. No state is kept; each call rescans the
 * lines.
 */
#include "VersionList.h"

#include "platform/Cp1252.h"
#include "platform/TextLines.h"

#include <algorithm>

namespace online {

long long VersionRank(int major, int minor, int patch)
{
    // Minor counts in tens and patch in ones: 2.22a ranks 2*1000 + 22*10 + 0 = 2220, and 2.22b
    // ranks 2221.
    return major * 1000LL + minor * 10LL + patch;
}

std::optional<int> StrictInt(const QString &text)
{
    int i = 0;
    // Only spaces count as leading blanks. Any other character after the digits, a trailing blank
    // included, makes the text read as none.
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // A sign or blanks with no digits after them read as none.
    if (i >= text.size())
        return std::nullopt;
    long long value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        // The magnitude is checked after each digit, so a number too large for an int is refused
        // rather than wrapped.
        if (value > 0x7fffffffLL)
            return std::nullopt;
    }
    return int(negative ? -value : value);
}

std::optional<Version> ParseVersionText(const QString &text)
{
    const qsizetype p = text.indexOf('.');
    if (p < 0)
        return std::nullopt;
    const auto major = StrictInt(text.left(p));
    // At most two characters: "2.2" gives minor 2, but "2.2a" fails because "2a" is not a number.
    const auto minor = StrictInt(text.mid(p + 1, 2));
    if (!major || !minor)
        return std::nullopt;
    Version v{*major, *minor, 0};
    // Narrowed through qint8, so 'a' gives 0 and 'c' gives 2.
    if (p + 3 < text.size())
        v.patch = int(qint8(text[p + 3].unicode() - u'a'));
    return v;
}

QString HeaderProduct(const QString &header)
{
    // For "HelmBoard V2.22a" the product is "HelmBoard"; a header without a V is all product.
    const qsizetype v = header.indexOf('V');
    return (v < 0 ? header : header.left(v)).trimmed();
}

QString HeaderVersion(const QString &header)
{
    qsizetype i = header.indexOf('V');
    if (i < 0)
        return QString();
    // The whole first run of V is skipped, so "VV2.1 V3" gives "2.1".
    while (i < header.size() && header[i] == 'V')
        ++i;
    const qsizetype end = header.indexOf('V', i);
    return header.mid(i, end < 0 ? -1 : end - i).trimmed();
}

QString LineAt(const QStringList &lines, int index)
{
    return index >= 0 && index < lines.size() ? lines[index] : QString();
}

std::vector<int> SeparatorLines(const QStringList &lines)
{
    std::vector<int> result;
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].contains(QLatin1String("###")))
            result.push_back(i);
    return result;
}

bool IsBetaEntry(const QStringList &lines, int separator)
{
    // The header follows the separator, so separator + 2 is the address line, and the beta mark is
    // looked for there.
    return LineAt(lines, separator + 2).contains(kBetaMark);
}

bool IsVisibleEntry(const QStringList &lines, int separator, bool userNameSet)
{
    return userNameSet || !IsBetaEntry(lines, separator);
}

NewestVersions ReadNewestVersions(const QStringList &lines)
{
    static const char *const products[] = {"HelmBoard", "WayBoard", "Skyvane-Tool"};
    NewestVersions newest{};
    for (int s : SeparatorLines(lines)) {
        const QString header = LineAt(lines, s + 1);
        const QString product = HeaderProduct(header);
        // The index k matches NewestIndex. Only the first entry of a product with a readable
        // version is kept, and an earlier unreadable entry does not block later ones.
        for (int k = 0; k < 3; ++k) {
            if (product != QLatin1String(products[k]) || newest[size_t(k)].found)
                continue;
            if (const auto v = ParseVersionText(HeaderVersion(header)))
                newest[size_t(k)] = NewestRecord{*v, true};
        }
    }
    return newest;
}

QString VersionListProblem(const QByteArray &bytes)
{
    // The raw bytes are checked before any text conversion, so binary data is refused before it is
    // decoded.
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r' && u != '\f') || u == 0x7f)
            return QStringLiteral("not a version list (not a text file)");
    }
    QStringList lines = platform::FileText(bytes).split('\n');
    // A line break at the end closes the last line; it starts no new one.
    if (lines.size() > 1 && lines.back().isEmpty())
        lines.removeLast();
    const std::vector<int> separators = SeparatorLines(lines);
    const bool anEntry = std::any_of(separators.begin(), separators.end(), [&lines](int s) {
        const QString header = LineAt(lines, s + 1).trimmed();
        // The header is trimmed here, so blanks around it do not hide an entry.
        return !HeaderProduct(header).isEmpty() && ParseVersionText(HeaderVersion(header));
    });
    if (!anEntry)
        return QStringLiteral("not a version list (no entry with a product and a version)");
    // The list ends with the last entry's description: a last entry without
    // its first description line is a list that was cut short.
    const int lastLines = int(lines.size()) - 1 - separators.back();
    if (lastLines < kEntryLines)
        return QStringLiteral("the version list is cut short (its last entry has %1 of its %2 lines)")
            .arg(lastLines)
            .arg(kEntryLines);
    return QString();
}

QStringList MakeTabs(const QStringList &lines, bool userNameSet)
{
    QStringList tabs;
    for (int s : SeparatorLines(lines)) {
        if (!IsVisibleEntry(lines, s, userNameSet))
            continue;
        // Names are compared without case, so a later "helmboard" adds no tab.
        const QString name = IsBetaEntry(lines, s) ? kBetaTab : HeaderProduct(LineAt(lines, s + 1));
        if (!tabs.contains(name, Qt::CaseInsensitive))
            tabs << name;
    }
    // Moves a name only when it is present in exactly this spelling, and only to a position the
    // list has. The moves run in order, so with HelmBoard absent, Spin-Board still goes to
    // position 1, not 0.
    const auto moveTo = [&tabs](const char *name, int position) {
        const qsizetype at = tabs.indexOf(QLatin1String(name));
        if (at >= 0 && position < tabs.size())
            tabs.move(at, position);
    };
    moveTo("HelmBoard", 0);
    moveTo("Spin-Board", 1);
    moveTo("Skyvane-Tool", 2);
    return tabs;
}

std::vector<Row> RowsForTab(const QStringList &lines, const QString &tab, bool userNameSet)
{
    std::vector<Row> rows;
    for (int s : SeparatorLines(lines)) {
        if (!IsVisibleEntry(lines, s, userNameSet))
            continue;
        const bool beta = IsBetaEntry(lines, s);
        // A beta entry belongs only to the beta tab, whatever its product.
        const bool belongs = (!beta && HeaderProduct(LineAt(lines, s + 1)) == tab) || (tab == kBetaTab && beta);
        if (!belongs)
            continue;
        // Stops once kMaxRows rows are taken; later entries of the tab are not listed.
        if (int(rows.size()) >= kMaxRows)
            break;
        // Headers longer than kHeaderWidth are not cut. s + 5 is the first description line, and s
        // + 1 is the header line kept for DescribeEntry.
        rows.push_back(Row{LineAt(lines, s + 1).trimmed().leftJustified(kHeaderWidth, ' ') + LineAt(lines, s + 5), s + 1});
    }
    return rows;
}

QString InfoAddress(const QString &line)
{
    // Leaves what follows the five characters "Info:", trimmed.
    return line.mid(5).trimmed();
}

EntryText DescribeEntry(const QStringList &lines, int h)
{
    EntryText e;
    const QString required = LineAt(lines, h + 2);
    // A blank required-tool line adds nothing; otherwise a "## Requires" line and an empty line
    // lead the text.
    if (!required.trimmed().isEmpty())
        e.lines << QStringLiteral("## Requires ") + required << QString();
    // The description runs from h + 4 up to the next separator or the list's end. A later info
    // line overrides an earlier one.
    for (int i = h + 4; i < lines.size() && !lines[i].contains(QLatin1String("###")); ++i) {
        e.lines << lines[i];
        if (lines[i].contains(kInfoMark))
            e.infoUrl = InfoAddress(lines[i]);
    }
    return e;
}

QString RequiredToolVersion(const QStringList &lines, int h)
{
    return LineAt(lines, h + 2);
}

QString RequiredToolFileName(const QStringList &lines, int h)
{
    const QString address = LineAt(lines, h + 3);
    // Without a '/', lastIndexOf gives -1 and the whole line is returned.
    return address.mid(address.lastIndexOf('/') + 1);
}

} // namespace online
