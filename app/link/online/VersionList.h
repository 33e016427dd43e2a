#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

// The maker's version list "SV-Versions.txt": entries that start at a line
// containing "###", then header, address, required tool version, tool
// address and description lines. Widget-free; the window shows what it reads.
namespace online {

inline const QString kBetaTab = QStringLiteral("** BETA **");
inline const QString kBetaMark = QStringLiteral("SV_Beta");
inline const QString kInfoMark = QStringLiteral("Info: http://");
// A tab lists at most this many entries (the row table holds no more).
constexpr int kMaxRows = 100;
// The list row pads the header to this width.
constexpr int kHeaderWidth = 50;
// An entry's lines after its separator: header, address, required tool
// version, tool address and the first description line.
constexpr int kEntryLines = 5;

struct Version {
    int major = 0;
    int minor = 0;
    int patch = 0;
};

// 64 bits: a list may name any major number an int holds.
long long VersionRank(int major, int minor, int patch);
inline long long VersionRank(const Version &v) { return VersionRank(v.major, v.minor, v.patch); }

// A decimal integer as the classic conversion reads it: optional blanks in
// front, an optional sign, digits only.
std::optional<int> StrictInt(const QString &text);

// "2.22a": major before the first '.', the two characters after it as the
// minor, the character after them minus 'a' as the patch (none: 0).
std::optional<Version> ParseVersionText(const QString &text);

// Header "HelmBoard V2.22a": the product is the text before the first
// capital V, the version the text between the first and the second run of V.
QString HeaderProduct(const QString &header);
QString HeaderVersion(const QString &header);

// A line of the list; lines past the end read as empty.
QString LineAt(const QStringList &lines, int index);
std::vector<int> SeparatorLines(const QStringList &lines);
bool IsBetaEntry(const QStringList &lines, int separator);
// Beta entries are shown only when a user name is set.
bool IsVisibleEntry(const QStringList &lines, int separator, bool userNameSet);

// The newest versions, for HelmBoard, WayBoard and the tool in this order:
// the first entry of each product, beta or not, with a readable version.
enum NewestIndex { NewestHelm = 0, NewestWay = 1, NewestTool = 2 };
struct NewestRecord {
    Version version;
    bool found = false;
};
using NewestVersions = std::array<NewestRecord, 3>;
NewestVersions ReadNewestVersions(const QStringList &lines);

// Tab names in order of first appearance ("** BETA **" for beta entries),
// then HelmBoard, Spin-Board and Skyvane-Tool moved to the front.
QStringList MakeTabs(const QStringList &lines, bool userNameSet);

struct Row {
    QString text;      // header padded to 50 characters, then the first description line
    int headerLine = 0;
};
// The rows of a tab, at most kMaxRows.
std::vector<Row> RowsForTab(const QStringList &lines, const QString &tab, bool userNameSet);

// What the text pane shows for the entry whose header is line h.
struct EntryText {
    QStringList lines;
    QString infoUrl;    // the last "Info: http://" line's address, empty when none
};
EntryText DescribeEntry(const QStringList &lines, int headerLine);
// The address on an info line: the line without its first five characters.
QString InfoAddress(const QString &line);

// Why downloaded bytes do not read as a version list; empty when they do.
// A list is text (no control characters but tab, line feed, carriage return
// and form feed) with at least one entry whose header names a product and a
// version that reads as numbers, and whose last entry has its kEntryLines
// lines (else it was cut short: a fetch without a length ends where the
// connection does).
QString VersionListProblem(const QByteArray &bytes);

// Required tool of the entry whose header is line h: the version text
// (untrimmed; blank when none) and the installer's file name.
QString RequiredToolVersion(const QStringList &lines, int headerLine);
QString RequiredToolFileName(const QStringList &lines, int headerLine);

} // namespace online
