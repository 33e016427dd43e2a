// The scope's export and import files.
#include "hub/model/ScopeFiles.h"

#include <gtest/gtest.h>

#include <limits>

using namespace hub;

TEST(ScopeFiles, ExportLayout)
{
    std::vector<ScopeSeriesData> s = {{"Analog0", {1, -45, 3}}, {"", {0.5, 2, 1e20}}};
    const QByteArray csv = ExportScopeCsv(s);
    EXPECT_EQ(csv, QByteArray("\"Index\";\"Analog0\";\" \"\r\n"
                              "0;1;0.5\r\n"
                              "1;-45;2\r\n"
                              "2;3;1e+20\r\n"));
    EXPECT_EQ(ScopeNumber(0.1), "0.1");
    EXPECT_EQ(ScopeNumber(double(0.1f)), "0.1");
    EXPECT_EQ(ScopeNumber(-32768), "-32768");
}

TEST(ScopeFiles, ExportThenImportGivesTheSameSeries)
{
    std::vector<ScopeSeriesData> s;
    for (int i = 0; i < 32; ++i) {
        ScopeSeriesData d{QStringLiteral("Name %1").arg(i), {}};
        for (int r = 0; r < 50; ++r)
            d.values.push_back(double(float((r * 37 + i * 11) % 2000 - 1000) / 8.0f));
        s.push_back(d);
    }
    const ScopeImport im = ImportScopeCsv(ExportScopeCsv(s));
    ASSERT_TRUE(im.enoughLines);
    EXPECT_EQ(im.records, 50);
    EXPECT_EQ(im.skipped, 0);
    ASSERT_EQ(im.titles.size(), 32);
    std::vector<std::vector<double>> back(32);
    for (const auto &p : im.points) {
        EXPECT_EQ(p.x, int(back[size_t(p.series)].size()) + 1);
        back[size_t(p.series)].push_back(p.y);
    }
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(im.titles[i], s[size_t(i)].title);
        EXPECT_EQ(back[size_t(i)], s[size_t(i)].values);
    }
}

TEST(ScopeFiles, ImportCommasEmptyFieldsAndSkips)
{
    const QByteArray file = "\"Index\",\"A\",\"B\",\"C\"\r\n"
                            "7;1.5;;2\r\n"        // the empty field is skipped: C gets nothing
                            "2,x,3,4\n"            // x does not parse
                            "3;1;2;3;4;5\n";       // a field beyond the header is ignored
    const ScopeImport im = ImportScopeCsv(file);
    EXPECT_EQ(im.titles, QStringList({"A", "B", "C"}));
    EXPECT_EQ(im.records, 3);
    EXPECT_EQ(im.skipped, 2);
    std::vector<std::tuple<int, int, double>> pts;
    for (const auto &p : im.points)
        pts.emplace_back(p.series, p.x, p.y);
    const std::vector<std::tuple<int, int, double>> expected = {
        {0, 1, 1.5}, {1, 1, 2},
        {1, 2, 3}, {2, 2, 4},
        {0, 3, 1}, {1, 3, 2}, {2, 3, 3},
    };
    EXPECT_EQ(pts, expected);
}

TEST(ScopeFiles, ShortFilesAndWideHeaders)
{
    EXPECT_FALSE(ImportScopeCsv("\"Index\";\"A\"\r\n").enoughLines);
    EXPECT_FALSE(ImportScopeCsv("").enoughLines);
    QByteArray header = "Index";
    QByteArray line = "0";
    for (int i = 0; i < 34; ++i) {
        header += ";S" + QByteArray::number(i);
        line += ";" + QByteArray::number(i);
    }
    const ScopeImport im = ImportScopeCsv(header + "\n" + line + "\n");
    EXPECT_EQ(im.titles.size(), 32);
    EXPECT_EQ(im.points.size(), 32u);
    EXPECT_EQ(im.skipped, 2);
}

// A file of 50,000 columns and 50,000 lines: every value past the 32 series
// taken is skipped, more than an int counts. Only the columns taken are read
// (the import once walked every header column on every line).
TEST(ScopeFiles, HugeFilesCountSkippedValuesWithoutOverflow)
{
    const int columns = 50000, lines = 50000;
    QByteArray file = "Index" + QByteArray(";S").repeated(columns - 1) + "\n";
    file += QByteArray("0;1\n").repeated(lines);
    const ScopeImport im = ImportScopeCsv(file);
    EXPECT_EQ(im.titles.size(), 32);
    EXPECT_EQ(im.records, lines);
    EXPECT_EQ(im.points.size(), size_t(lines));
    // 50,000 x 49,998 skipped values, held at the largest count.
    EXPECT_EQ(im.skipped, std::numeric_limits<int>::max());
}
