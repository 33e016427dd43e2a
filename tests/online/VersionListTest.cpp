// The version list, the version checks for the boards and the HTTP rules,
// without network.

#include "link/online/HttpRules.h"
#include "link/online/PasswordStore.h"
#include "link/online/VersionChecks.h"
#include "link/online/VersionList.h"
#include "../support/FakePasswordStore.h"
#include "../support/HiddenNames.h"
#include "../support/PrintQString.h"

#include <gtest/gtest.h>

#include <QUrl>

#include <map>

using namespace online;

namespace {

// Builds one entry the way the list reader expects it: a separator line, then header, firmware
// address, required version, tool address and the description lines, each at a fixed position. The
// default one-line description makes the entry complete, so a test only cuts an entry short on
// purpose.
QStringList Entry(const QString &header, const QString &address = "http://h/f.hex", const QString &required = "",
                  const QString &tool = "", const QStringList &description = {"first line"})
{
    QStringList l{"###########", header, address, required, tool};
    l << description;
    return l;
}

// Thin wrapper so the tests read as tab names. The flag says whether a user name is known, which
// is what lets the beta tab appear.
QStringList TabNames(const QStringList &lines, bool user) { return MakeTabs(lines, user); }

} // namespace

// Tabs come out in HelmBoard, Spin-Board, Skyvane-Tool, WayBoard order whatever the list order.
// The two lines before the first separator start no entry and give no tab. An entry whose address
// holds "SV_Beta" is taken as beta.
TEST(VersionList, TabsOrderAndBetaVisibility)
{
    const QStringList list = QStringList{"preamble", "ignored"} + Entry("WayBoard V2.05a") + Entry("Spin-Board V1.02")
                             + Entry("HelmBoard V2.22a") + Entry("Skyvane-Tool V2.22a")
                             + Entry("HelmBoard V2.30a", "http://h/SV_Beta/HB.hex");
    // Without a user name the beta entry produces no tab at all.
    EXPECT_EQ(TabNames(list, false), (QStringList{"HelmBoard", "Spin-Board", "Skyvane-Tool", "WayBoard"}));
    EXPECT_EQ(TabNames(list, true), (QStringList{"HelmBoard", "Spin-Board", "Skyvane-Tool", "WayBoard", "** BETA **"}));
    // The beta entry is on the beta tab only, and only with a user name.
    EXPECT_EQ(RowsForTab(list, "HelmBoard", true).size(), 1u);
    // The HelmBoard tab shows one row although the list has two HelmBoard entries, because the
    // beta one is moved to the beta tab.
    ASSERT_EQ(RowsForTab(list, "** BETA **", true).size(), 1u);
    // The beta tab yields no rows without a user name, even when asked for by name.
    EXPECT_TRUE(RowsForTab(list, "** BETA **", false).empty());
    // Newest keeps the first entry of each product, the beta one included.
    const QStringList betaFirst = Entry("HelmBoard V2.30b", "http://h/SV_Beta/x") + list;
    // The beta V2.30b entry is put first, so it is the first HelmBoard entry and becomes the
    // newest.
    const NewestVersions n = ReadNewestVersions(betaFirst);
    EXPECT_TRUE(n[NewestHelm].found);
    // A patch letter counts from 'a' as 0, so "2.30b" ranks as 2.30 with patch 1.
    EXPECT_EQ(VersionRank(n[NewestHelm].version), VersionRank(2, 30, 1));
    EXPECT_EQ(VersionRank(n[NewestWay].version), VersionRank(2, 5, 0));
    EXPECT_EQ(VersionRank(n[NewestTool].version), VersionRank(2, 22, 0));
    // A missing tab leaves its place to the one that follows; a place past
    // the end moves nothing.
    EXPECT_EQ(TabNames(Entry("WayBoard V1.00a") + Entry("Skyvane-Tool V1.00a") + Entry("HelmBoard V1.00a"), false),
              (QStringList{"HelmBoard", "WayBoard", "Skyvane-Tool"}));
    // Traced for the line above: HelmBoard takes place 0 ahead of WayBoard, Spin-Board is absent,
    // and Skyvane-Tool already sits at place 2. Here, with HelmBoard absent, the list order stays
    // as it is.
    EXPECT_EQ(TabNames(Entry("WayBoard V1.00a") + Entry("Skyvane-Tool V1.00a"), false),
              (QStringList{"WayBoard", "Skyvane-Tool"}));
}

TEST(VersionList, RowsAndEntryText)
{
    // "HelmBoard V2.22a " is 17 characters, and 43 more make 60, which is past the 50-column width
    // the header is padded to.
    const QString longHeader = "HelmBoard V2.22a " + QString(43, 'x');
    ASSERT_EQ(longHeader.size(), 60);
    // The blanks around the first header are trimmed before padding. The third entry ends after
    // its address, so its required version, tool and description lines are missing.
    const QStringList list = Entry("  HelmBoard V2.21a ", "http://h/a.hex", "", "", {"desc a"})
                             + Entry(longHeader, "http://h/b.hex", "V2.22a", "http://h/tools/Setup_2.22a.exe",
                                     {"desc b", "Info: http://one.example/", "more", "Info: http://two.example/x"})
                             + QStringList{"###", "HelmBoard V2.20a", "http://h/c.hex"};   // cut short at the end
    const auto rows = RowsForTab(list, "HelmBoard", false);
    ASSERT_EQ(rows.size(), 3u);
    // A row's text is the header padded to 50 columns followed by the first description line.
    EXPECT_EQ(rows[0].text, QString("HelmBoard V2.21a").leftJustified(50) + "desc a");
    EXPECT_EQ(rows[1].text, longHeader + "desc b");   // not cut, no blank between
    EXPECT_EQ(rows[2].text, QString("HelmBoard V2.20a").leftJustified(50));   // missing lines read as empty

    const EntryText a = DescribeEntry(list, rows[0].headerLine);
    EXPECT_EQ(a.lines, (QStringList{"desc a"}));   // blank required version: no "## Requires"
    EXPECT_TRUE(a.infoUrl.isEmpty());
    const EntryText b = DescribeEntry(list, rows[1].headerLine);
    // A non-blank required version adds a "## Requires" line and an empty line ahead of the
    // description.
    EXPECT_EQ(b.lines.mid(0, 3), (QStringList{"## Requires V2.22a", "", "desc b"}));
    EXPECT_EQ(b.infoUrl, "http://two.example/x");   // the later info line wins
    // The tool file name is the last path segment of the tool address.
    EXPECT_EQ(RequiredToolFileName(list, rows[1].headerLine), "Setup_2.22a.exe");
    // An entry cut short before its description gives no text lines.
    EXPECT_TRUE(DescribeEntry(list, rows[2].headerLine).lines.isEmpty());
}

TEST(VersionList, HundredRowsAndUnreadableVersions)
{
    // "Vx.1a" has no readable major, so the first WayBoard entry cannot give the newest version.
    // The next readable entry, V2.04c, is used instead, and its 'c' makes patch 2.
    QStringList list = Entry("WayBoard Vx.1a") + Entry("WayBoard V2.04c");
    // The numbers run 00 to 100 with zero-padding to two digits, giving 101 HelmBoard entries. The
    // tab is expected to list only kMaxRows rows of them.
    for (int i = 0; i < 101; ++i)
        list += Entry(QString("HelmBoard V2.%1a").arg(i, 2, 10, QChar('0')));
    EXPECT_EQ(RowsForTab(list, "HelmBoard", false).size(), size_t(kMaxRows));
    // The unreadable WayBoard entry is listed but gives no newest version.
    EXPECT_EQ(RowsForTab(list, "WayBoard", false).size(), 2u);
    const NewestVersions n = ReadNewestVersions(list);
    EXPECT_EQ(VersionRank(n[NewestWay].version), VersionRank(2, 4, 2));
    // No Skyvane-Tool entry exists, so its slot stays not found.
    EXPECT_FALSE(n[NewestTool].found);

    // The rank is major*1000 + minor*10 + patch letter index. For example, "2.22a" gives
    // 2000+220+0 = 2220, and "2.09k" gives 2000+90+10 = 2100, the same as 2.10a. The minor must
    // have two digits and a point is required. The rank is a long long because the largest major
    // times 1000 does not fit in 32 bits.
    struct Case { const char *text; bool ok; long long rank; } cases[] = {
        {"2.22a", true, 2220}, {"2.22", true, 2220}, {"2.09k", true, 2100}, {"10.01b", true, 10011},
        {"2147483647.99z", true, 2147483647LL * 1000 + 990 + 25},   // the largest major a list can name
        {"2.2a", false, 0}, {"x.22a", false, 0}, {"222", false, 0}, {"", false, 0},
    };
    for (const Case &c : cases) {
        const auto v = ParseVersionText(c.text);
        EXPECT_EQ(v.has_value(), c.ok) << c.text;
        // The rank is compared only where a version was both expected and read.
        if (v && c.ok) {
            EXPECT_EQ(VersionRank(*v), c.rank) << c.text;
        }
    }
}

// The list ends with its last entry's description; a last entry without its
// first description line was cut short, wherever the cut fell.
TEST(VersionList, AListCutShortIsRefused)
{
    // Lines end in CRLF and the first line is preamble. The WayBoard entry has an empty required
    // version and an empty tool line, which still count as lines.
    const QByteArray whole = "Versions\r\n###\r\nHelmBoard V2.23a\r\nhttp://h/hb.hex\r\nV2.22a\r\nhttp://h/tool.exe\r\n"
                             "first line\r\nInfo: http://info.example/\r\n"
                             "###\r\nWayBoard V2.05a\r\nhttp://h/wb.hex\r\n\r\n\r\nthe description";
    // The number is how many of the last entry's lines are present after its separator.
    const QString cut = "the version list is cut short (its last entry has %1 of its 5 lines)";
    // The cut offsets are traced as follows. Four bytes past the triple CRLF keep the header,
    // address and empty required line, which is 3 lines. Six bytes past it add the empty tool
    // line, making 4. Cutting inside "wb.hex" leaves the header and part of the address, which is
    // 2 lines. Ending at "###" or "###\r\n" leaves 0.
    struct Case { QByteArray bytes; QString problem; } cases[] = {
        {whole, ""},
        {whole + "\r\n", ""},
        {whole.left(whole.indexOf("description")), ""},   // the format cannot show a cut in a description
        {whole.left(whole.lastIndexOf("\r\n\r\n\r\n") + 4), cut.arg(3)},
        {whole.left(whole.lastIndexOf("\r\n\r\n\r\n") + 6), cut.arg(4)},   // no description line
        {whole.left(whole.indexOf("wb.hex") + 2), cut.arg(2)},
        {whole.left(whole.lastIndexOf("###") + 3), cut.arg(0)},
        {whole.left(whole.lastIndexOf("###") + 5), cut.arg(0)},
        // An entry short of lines before the last one is no cut.
        {"###\r\nHelmBoard V2.22a\r\nhttp://h/old.hex\r\n" + whole.mid(whole.lastIndexOf("###")), ""},
        {"Versions\r\n###\r\nno header here\r\n", "not a version list (no entry with a product and a version)"},
    };
    // An empty problem text is what the whole list gets, so it marks an accepted list.
    for (const Case &c : cases)
        EXPECT_EQ(VersionListProblem(c.bytes), c.problem) << c.bytes.toStdString();
}

namespace {
// Records the two NoticeUi callbacks. The first receives notice lines shown raw. The second
// receives the question text and the address, and the address is recorded as opened only when
// answerYes plays a yes answer.
struct NoticeRecorder {
    QStringList raw, asked, opened;
    bool answerYes = true;
    // The lambdas capture this, so every NoticeUi returned must not outlive its recorder. Each
    // test block keeps the recorder in scope for that reason.
    NoticeUi ui()
    {
        return {[this](const QString &l) { raw << l; },
                [this](const QString &t, const QString &a) {
                    asked << t;
                    if (answerYes)
                        opened << a;
                }};
    }
};

// Only the HelmBoard slot is marked found; the other slots stay value-initialised and not found.
NewestVersions Newest(int major, int minor, int patch)
{
    NewestVersions n{};
    n[NewestHelm] = {{major, minor, patch}, true};
    return n;
}
} // namespace

TEST(VersionChecks, NewestAgainstReported)
{
    // The first field decides whether the check runs: exactly "NO" switches it off. The second
    // field picks English, and the third is appended to a notice question.
    const CheckContext on{"CheckForOnlineUpdates", true, "?"};
    NoticeRecorder r;
    // The check is true when the reported version is not older than the newest listed one. In the
    // last case, 2.9.10 ranks 2000+90+10 = 2100, which equals 2.10.0, so it counts as up to date.
    struct Case { int lm, ln, lp, m, n, p; bool expected; } cases[] = {
        {2, 22, 0, 2, 22, 0, true}, {2, 22, 0, 2, 21, 2, false}, {2, 22, 0, 2, 22, 1, true},
        {2, 10, 0, 2, 9, 10, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CheckNewestVersion(Newest(c.lm, c.ln, c.lp), {}, on, r.ui(), "HelmBoard", c.m, c.n, c.p), c.expected);
    // No record, another product, the tool under its own name, switched off.
    EXPECT_TRUE(CheckNewestVersion({}, {}, on, r.ui(), "HelmBoard", 1, 0, 0));
    // A product other than HelmBoard has no record in this NewestVersions, so there is nothing to
    // compare and the check is true.
    EXPECT_TRUE(CheckNewestVersion(Newest(9, 0, 0), {}, on, r.ui(), "WayBoard", 1, 0, 0));
    NewestVersions tool{};
    tool[NewestTool] = {{2, 23, 0}, true};
    // "DO-Ruzi" is compared against the tool slot, so 2.22 against 2.23 gives false.
    // "Skyvane-Tool" on the next line is not compared, so it gives true.
    EXPECT_FALSE(CheckNewestVersion(tool, {}, on, r.ui(), "DO-Ruzi", 2, 22, 0));
    EXPECT_TRUE(CheckNewestVersion(tool, {}, on, r.ui(), "Skyvane-Tool", 2, 22, 0));
    EXPECT_TRUE(CheckNewestVersion(Newest(3, 0, 0), {}, {"NO", true, "?"}, r.ui(), "HelmBoard", 1, 0, 0));
    // The switch-off value is matched case-sensitively, so "no" still lets the check fail.
    EXPECT_FALSE(CheckNewestVersion(Newest(3, 0, 0), {}, {"no", true, "?"}, r.ui(), "HelmBoard", 1, 0, 0));
    // No notice lines were passed, so no question was asked.
    EXPECT_TRUE(r.asked.isEmpty());
}

TEST(VersionChecks, FirmwareNotices)
{
    // A notice line holds the code and version, then ';'-separated German text, English text,
    // German address and English address. A '$' in a text becomes a line break in the question.
    const QString full = "HB 2.22a;Deutscher$Text;English$text;http://de.example/;http://en.example/";
    const QString noGermanAddress = "HB 2.22a;Deutsch;English;;http://en.example/";
    const CheckContext en{"x", true, "\n\nOpen?"};
    const CheckContext de{"x", false, "\n\nOpen?"};

    {   // English, with its own address; a notice makes the check true despite a newer list entry.
        NoticeRecorder r;
        // The listed 2.23 is newer than the reported 2.22, but showing the notice alone makes the
        // result true.
        EXPECT_TRUE(CheckNewestVersion(Newest(2, 23, 0), {full}, en, r.ui(), "HelmBoard", 2, 22, 0));
        EXPECT_EQ(r.asked, QStringList{"English\ntext\n\nOpen?"});
        EXPECT_EQ(r.opened, QStringList{"http://en.example/"});
    }
    {   // German: field 2 and 4.
        NoticeRecorder r;
        EXPECT_TRUE(ShowFirmwareNotice({full}, de, r.ui(), "HB", 2, 22, 0));
        EXPECT_EQ(r.asked, QStringList{"Deutscher\nText\n\nOpen?"});
        EXPECT_EQ(r.opened, QStringList{"http://de.example/"});
    }
    {   // An empty German address: the run of ';' counts as one, the English address moves to field 4.
        NoticeRecorder r;
        // Empty fields are skipped, so the English address ends up in the German address field and
        // is opened in German too.
        EXPECT_TRUE(ShowFirmwareNotice({noGermanAddress}, de, r.ui(), "HB", 2, 22, 0));
        EXPECT_EQ(r.opened, QStringList{"http://en.example/"});
        EXPECT_TRUE(r.asked[0].startsWith("Deutsch\n"));
        r.opened.clear();
        EXPECT_TRUE(ShowFirmwareNotice({noGermanAddress}, en, r.ui(), "HB", 2, 22, 0));
        EXPECT_EQ(r.opened, QStringList{"http://en.example/"});
    }
    {   // No: nothing opened, still true.
        NoticeRecorder r;
        r.answerYes = false;
        // A no answer opens nothing, but a shown notice still makes the result true.
        EXPECT_TRUE(ShowFirmwareNotice({full}, en, r.ui(), "HB", 2, 22, 0));
        EXPECT_TRUE(r.opened.isEmpty());
    }
    // With the capital 'A', the patch reads as 'A' minus 'a', which is -32. A reported patch 0
    // therefore does not match, while a reported -32 does.
    struct Case { QString line; QString code; int m, n, p; bool shown; bool raw; } cases[] = {
        {"SB 1.23;de;en;http://a/", "SB", 1, 23, 0, true, false},
        {"SB 1.23b;de;en;http://a/", "SB", 1, 23, 0, true, false},   // the patch letter is not read
        {"HB 2.22A;de;en;http://a/", "HB", 2, 22, 0, false, false},  // capital A: patch -32
        {"HB 2.22A;de;en;http://a/", "HB", 2, 22, -32, true, false},
        {"#B 2.22a;de;en;http://a/", "#B", 2, 22, 0, false, false},   // comment
        {"HB 2.22",                  "HB", 2, 22, 0, false, false},   // 10 characters or fewer
        {"hb 2.22a;de;en;http://a/", "HB", 2, 22, 0, false, false},   // code is case-sensitive
        {"WB 2.22a;de;en;http://a/", "HB", 2, 22, 0, false, false},
    };
    for (const Case &c : cases) {
        NoticeRecorder r;
        EXPECT_EQ(ShowFirmwareNotice({c.line}, en, r.ui(), c.code, c.m, c.n, c.p), c.shown) << c.line.toStdString();
        // None of these lines reaches the raw display. The '#' line, the short line and the lines
        // with other codes are passed over silently.
        EXPECT_EQ(!r.raw.isEmpty(), c.raw) << c.line.toStdString();
    }
    {   // "2.2a" does not read: the raw line is shown and later lines are still read.
        NoticeRecorder r;
        const QStringList lines{"HB 2.2a;de;en;http://a/", full};
        // The unreadable "2.2a" goes to the raw callback, and reading continues so that the full
        // line after it is still asked about.
        EXPECT_TRUE(ShowFirmwareNotice(lines, en, r.ui(), "HB", 2, 22, 0));
        EXPECT_EQ(r.raw, QStringList{"HB 2.2a;de;en;http://a/"});
        EXPECT_EQ(r.asked.size(), 1);
    }
    NoticeRecorder r;
    // "NO" also switches notices off, and an empty list shows nothing; both give false.
    EXPECT_FALSE(ShowFirmwareNotice({full}, {"NO", true, "?"}, r.ui(), "HB", 2, 22, 0));
    EXPECT_FALSE(ShowFirmwareNotice({}, en, r.ui(), "HB", 2, 22, 0));
    EXPECT_TRUE(r.asked.isEmpty());
}

TEST(HttpRules, DocumentNamesAndAddresses)
{
    const QUrl url("http://h/dir/file.hex");
    const auto u16 = [](const char16_t *text) { return QString::fromUtf16(text); };
    // The reported name is cut to its last segment across both '/' and '\'. If nothing usable is
    // left, the last segment of the URL is used, and "download" if the URL has none.
    struct Case { QString reported; const char *url; QString expected; } names[] = {
        {"../../x.hex", "http://h/a", "x.hex"},
        {"..\\..\\evil.exe", "http://h/a", "evil.exe"},
        {"a\x01" "b\nc.hex", "http://h/a", "abc.hex"},
        {"..", "http://h/dir/file.hex", "file.hex"},
        {"", "http://h/dir/file.hex", "file.hex"},
        {"/", "http://h/", "download"},
        {"", "http://h/dir/..", "download"},
        // Cut to 120 bytes: the long extension goes, and so do the point and
        // the blank the cut leaves at the end.
        {QString(119, 'a') + '.' + QString(40, 'b'), "http://h/a", QString(119, 'a')},
        {QString(118, 'a') + " ." + QString(41, 'b'), "http://h/a", QString(118, 'a')},
        {QString(117, 'a') + ". ." + QString(16, 'b'), "http://h/a", QString(117, 'a')},
        // C1 controls, direction marks and line breaks, also where they hide a point.
        {u16(u"a\u0085b\u009bc\u0080.hex"), "http://h/a", "abc.hex"},
        {u16(u"\u202egpj.exe"), "http://h/a", "gpj.exe"},
        {u16(u"a\u200eb\u200fc\u202ad\u202be\u202cf\u202dg\u2066h\u2067i\u2068j\u2069k\u061cl.hex"), "http://h/a",
         "abcdefghijkl.hex"},
        {u16(u"\u202e.hidden.hex\u2069"), "http://h/a", "hidden.hex"},
        {u16(u"one\u2028File: two.hex"), "http://h/a", "oneFile: two.hex"},
        {u16(u"\u0085\u200f"), "http://h/dir/%E2%80%AEfile%C2%85.hex", "file.hex"},
    };
    // The 120-byte cases trace as follows. 119 'a' + '.' + 40 'b' is cut to 119 'a' + '.', and the
    // trailing point is dropped. 117 'a' + ". ." is cut to exactly that, and then the point, blank
    // and point at the end are all dropped.
    for (const Case &c : names)
        EXPECT_EQ(SafeDocumentName(c.reported, QUrl(c.url)), c.expected) << c.reported.toStdString();
    // The last explicit case reduces the reported name to nothing. The URL segment is then
    // percent-decoded and cleaned of the same marks, which gives "file.hex".
    for (const HiddenNameCase &c : kHiddenNameCases)
        EXPECT_EQ(SafeDocumentName(QString::fromUtf8(c.name), QUrl("http://h/a")), QString::fromUtf8(c.shown)) << c.name;

    // DispositionFileName returns the header's name unchanged, path included; reducing it is left
    // to SafeDocumentName. A filename* value in UTF-8 percent form is preferred over filename, and
    // a header without a name gives an empty string.
    EXPECT_EQ(DispositionFileName(R"(attachment; filename="../../x.hex")"), "../../x.hex");
    EXPECT_EQ(DispositionFileName(R"(attachment; filename=plain.bin)"), "plain.bin");
    EXPECT_EQ(DispositionFileName(R"(attachment; filename="a.bin"; filename*=UTF-8''%C3%A4.bin)"), QString::fromUtf8("ä.bin"));
    EXPECT_EQ(DispositionFileName("inline"), "");

    // ".pdf" is added only for a PDF content type and only when the name has no extension;
    // "manual.v2" already counts as having one.
    EXPECT_EQ(WithPdfExtension("manual", "application/pdf"), "manual.pdf");
    EXPECT_EQ(WithPdfExtension("manual.v2", "application/pdf"), "manual.v2");
    EXPECT_EQ(WithPdfExtension("manual", "text/plain"), "manual");

    // Hosts compare without case, and an explicit port 80 equals no port for http. A different
    // port, scheme or host breaks the match.
    EXPECT_TRUE(SameOrigin(QUrl("http://Host/a"), QUrl("http://host:80/b")));
    EXPECT_FALSE(SameOrigin(QUrl("http://host:8080/a"), QUrl("http://host/a")));
    EXPECT_FALSE(SameOrigin(QUrl("https://host/a"), QUrl("http://host/a")));
    EXPECT_FALSE(SameOrigin(QUrl("http://other/a"), QUrl("http://host/a")));

    // Only http and https addresses with a host can be opened. A missing host, another scheme, or
    // text before the scheme are all refused.
    for (const char *ok : {"http://x.example/p", "https://x.example/"})
        EXPECT_TRUE(IsOpenableAddress(ok)) << ok;
    for (const char *bad : {"file:///etc/passwd", "javascript:alert(1)", "Info: http://x", "calc.exe", "", "http://"})
        EXPECT_FALSE(IsOpenableAddress(bad)) << bad;
}

TEST(PasswordStore, ClearValueMovesOnlyWhenKept)
{
    // The clear value is removed from the settings and stored only when the store is both
    // available and writable; otherwise it stays where it is.
    struct Case { bool available, writable; bool removed; bool stored; } cases[] = {
        {true, true, true, true}, {true, false, false, false}, {false, true, false, false},
    };
    for (const Case &c : cases) {
        FakePasswordStore store;
        store.available = c.available;
        store.writable = c.writable;
        bool present = true, removed = false;
        // The three callbacks report whether a clear value is present, read it, and remove it.
        // Removing sets present to false, so a later load cannot find the clear value again.
        const ClearValueAccess settings{[&] { return present; }, [] { return QString("secret"); },
                                        [&] { present = false; removed = true; }};
        // Each case still returns the clear value on this first load.
        EXPECT_EQ(LoadPassword(store, "Update/p", settings), "secret");
        EXPECT_EQ(removed, c.removed);
        EXPECT_EQ(store.values.count("Update/p") == 1, c.stored);
        if (c.removed) {   // the next start reads the store
            // With the clear value gone, "secret" here can only come from the store.
            EXPECT_EQ(LoadPassword(store, "Update/p", settings), "secret");
        }
    }
    FakePasswordStore none;
    none.available = false;
    // With no store and no clear value, the load returns an empty string.
    EXPECT_EQ(LoadPassword(none, "k", {[] { return false; }, [] { return QString(); }, [] {}}), "");
}
