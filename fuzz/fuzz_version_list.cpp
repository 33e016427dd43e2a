// The downloaded version list, firmware notices and the document names a
// server reports: every tab lists its rows within the row table, every entry
// reads without running past the list, a list kept as one holds an entry,
// its last one whole, and no control bytes, and a saved name never leaves
// its folder, is never hidden, ends in no point or blank, carries no
// control character, line break, format character (direction marks,
// zero-width characters) or Hangul filler and fits a file system's name.

#include "FuzzSupport.h"

#include "link/online/HttpRules.h"
#include "link/online/VersionChecks.h"
#include "link/online/VersionList.h"

#include "platform/Cp1252.h"

#include <QUrl>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList lines = platform::FromCp1252(bytes).split('\n');
    for (bool user : {false, true}) {
        for (const QString &tab : online::MakeTabs(lines, user)) {
            const auto rows = online::RowsForTab(lines, tab, user);
            FUZZ_CHECK(rows.size() <= size_t(online::kMaxRows));
            for (const online::Row &row : rows) {
                FUZZ_CHECK(row.headerLine > 0 && row.headerLine <= lines.size());
                (void)online::DescribeEntry(lines, row.headerLine);
                (void)online::RequiredToolFileName(lines, row.headerLine);
            }
        }
    }
    const online::NewestVersions newest = online::ReadNewestVersions(lines);
    const online::CheckContext ctx{QStringLiteral("x"), true, QStringLiteral("?")};
    int shown = 0;
    const online::NoticeUi ui{[](const QString &) {}, [&shown](const QString &, const QString &) { ++shown; }};
    for (const char *product : {"HelmBoard", "WayBoard", "DO-Ruzi"})
        (void)online::CheckNewestVersion(newest, lines, ctx, ui, QLatin1String(product), 2, 22, 0);
    (void)online::ShowFirmwareNotice(lines, ctx, ui, QStringLiteral("SB"), 1, 23, 0);
    FUZZ_CHECK(shown <= 3);

    if (online::VersionListProblem(bytes).isEmpty()) {
        FUZZ_CHECK(!bytes.contains('\0'));
        FUZZ_CHECK(!online::SeparatorLines(lines).empty());
        FUZZ_CHECK(int(lines.size()) - 1 - online::SeparatorLines(lines).back() >= online::kEntryLines);
    }

    const QString name = online::SafeDocumentName(online::DispositionFileName(bytes), QUrl(QString::fromLatin1(bytes)));
    FUZZ_CHECK(!name.isEmpty() && name != QLatin1String(".") && name != QLatin1String(".."));
    FUZZ_CHECK(!name.contains('/') && !name.contains('\\'));
    FUZZ_CHECK(name.toUtf8().size() <= 120);
    for (QChar end : {name.front(), name.back()})
        FUZZ_CHECK(end != '.' && !end.isSpace());
    for (char32_t u : name.toUcs4()) {
        FUZZ_CHECK(u >= 0x20 && (u < 0x7f || u > 0x9f));
        FUZZ_CHECK(QChar::category(u) != QChar::Other_Format && u != 0x2028 && u != 0x2029);
        FUZZ_CHECK(u != 0x115f && u != 0x1160 && u != 0x3164 && u != 0xffa0);
    }
    return 0;
}
