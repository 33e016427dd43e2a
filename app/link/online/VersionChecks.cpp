/*
 * Answers the hub's two questions when a board reports its version. CheckNewestVersion ranks the
 * reported version against the newest record read from the version list. ShowFirmwareNotice scans
 * the downloaded notice lines for one naming exactly that version, reading each with
 * ReadNoticeLine and laying out a match with LayOutNotice. The box goes out through the caller's
 * NoticeUi callbacks, so nothing here draws.
 */
#include "VersionChecks.h"

namespace online {

namespace {
// Lines this short carry no notice.
constexpr int kShortestNoticeLine = 10;
}

bool ChecksSwitchedOff(const QString &checkKeyTranslation)
{
    return checkKeyTranslation == QLatin1String("NO");
}

NoticeRead ReadNoticeLine(const QString &line, const QString &boardCode, NoticeLine &out)
{
    // A line must have at least eleven characters, must not start with '#' and must start with the
    // board code. Its data begins after the code and one more character.
    if (line.size() <= kShortestNoticeLine || line.startsWith('#') || line.left(2) != boardCode)
        return NoticeRead::Skip;
    const QString data = line.mid(3).trimmed();
    const qsizetype p = data.indexOf('.');
    // Read as ParseVersionText reads it: "2.22a;..." gives major 2 from "2" and minor 22 from the
    // two characters after the point.
    const auto major = p < 0 ? std::nullopt : StrictInt(data.left(p));
    const auto minor = p < 0 ? std::nullopt : StrictInt(data.mid(p + 1, 2));
    if (!major || !minor)
        return NoticeRead::Unreadable;
    out.version = Version{*major, *minor, 0};
    // The character after the minor, minus 'a', is the patch ('a' gives 0, 'b' gives 1). SB lines
    // always keep patch 0.
    if (boardCode != QLatin1String("SB") && p + 3 < data.size())
        out.version.patch = int(qint8(data[p + 3].unicode() - u'a'));
    // Empty parts are dropped, so ";;" does not shift the columns. Field 1 is the version itself,
    // and a missing field reads as empty.
    const QStringList fields = data.split(';', Qt::SkipEmptyParts);
    const auto field = [&fields](int n) { return n <= fields.size() ? fields[n - 1] : QString(); };
    out.textDe = field(2);
    out.textEn = field(3);
    out.addressDe = field(4);
    out.addressEn = field(5);
    return NoticeRead::Read;
}

NoticeBox LayOutNotice(const NoticeLine &n, bool english, const QString &questionTranslation)
{
    NoticeBox box;
    if (english) {
        box.text = n.textEn;
        // Only the English address falls back to the German one; the German text and address never
        // fall back.
        box.address = n.addressEn.isEmpty() ? n.addressDe : n.addressEn;
    } else {
        box.text = n.textDe;
        box.address = n.addressDe;
    }
    // The question is appended before the '$' replacement, so a '$' in the translation breaks the
    // line too.
    box.text += questionTranslation;
    box.text.replace('$', '\n');
    return box;
}

bool ShowFirmwareNotice(const QStringList &notices, const CheckContext &ctx, const NoticeUi &ui,
                        const QString &boardCode, int major, int minor, int patch)
{
    if (ChecksSwitchedOff(ctx.checkKeyTranslation))
        return false;
    for (const QString &line : notices) {
        NoticeLine n;
        switch (ReadNoticeLine(line, boardCode, n)) {
        case NoticeRead::Skip:
            continue;
        // A line with the board code but no readable version is shown raw, and the scan goes on.
        case NoticeRead::Unreadable:
            if (ui.showRaw)
                ui.showRaw(line);
            continue;
        case NoticeRead::Read:
            break;
        }
        // All three parts must match. The first matching line wins, so at most one box is shown.
        if (n.version.major != major || n.version.minor != minor || n.version.patch != patch)
            continue;
        const NoticeBox box = LayOutNotice(n, ctx.english, ctx.questionTranslation);
        if (ui.warn)
            ui.warn(box.text, box.address);
        return true;
    }
    return false;
}

bool CheckNewestVersion(const NewestVersions &newest, const QStringList &notices, const CheckContext &ctx,
                        const NoticeUi &ui, const QString &product, int major, int minor, int patch)
{
    // Switched off counts as up to date here, while ShowFirmwareNotice reports no notice.
    if (ChecksSwitchedOff(ctx.checkKeyTranslation))
        return true;
    // True means nothing newer is known or a notice was shown. Reported 2.21a ranks 2210 and a
    // newest 2.22a ranks 2220, so the result turns false; it turns back to true if a notice for
    // 2.21a is shown.
    bool result = true;
    const long long reported = VersionRank(major, minor, patch);
    const auto boardCheck = [&](const NewestRecord &rec, const char *code) {
        if (VersionRank(rec.version) > reported)
            result = false;
        if (ShowFirmwareNotice(notices, ctx, ui, QLatin1String(code), major, minor, patch))
            result = true;
    };
    // Only the branch for the reported product runs, and only when its record was found. The tool
    // only compares ranks and shows no notice, and any other product stays true.
    if (product == QLatin1String("HelmBoard") && newest[NewestHelm].found)
        boardCheck(newest[NewestHelm], "HB");
    else if (product == QLatin1String("WayBoard") && newest[NewestWay].found)
        boardCheck(newest[NewestWay], "WB");
    else if (product == QLatin1String("DO-Ruzi") && newest[NewestTool].found && VersionRank(newest[NewestTool].version) > reported)
        result = false;
    return result;
}

} // namespace online
