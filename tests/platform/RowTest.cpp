// Rows of what an area needs of the others: defaults, fills and the walk
// that names the rows nobody filled.
#include "platform/Row.h"

#include <QString>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Needs : platform::RowTable {
    platform::Row<int(int)> Twice{*this, "Twice", [](int v) { return -v; }};
    platform::Row<QString()> Caption{*this, "Caption", platform::Returns(QStringLiteral("own"))};
    platform::Row<void(int)> Show{*this, "Show", platform::Nothing};
};

std::string firstUnfilled(const platform::RowTable &table)
{
    const platform::RowBase *row = table.FirstUnfilled();
    return row ? row->Name() : "";
}

TEST(Row, AnswersItsDefaultUntilFilledAndAgainOnceEmptied)
{
    Needs n;
    EXPECT_EQ(n.Twice(3), -3);
    EXPECT_EQ(n.Caption(), "own");
    n.Show(1);   // nothing happens, nothing breaks

    int shown = 0;
    n.Twice = [](int v) { return 2 * v; };
    n.Show = [&](int v) { shown = v; };
    EXPECT_EQ(n.Twice(3), 6);
    n.Show(7);
    EXPECT_EQ(shown, 7);

    n.Twice = nullptr;
    EXPECT_EQ(n.Twice(3), -3);
    EXPECT_FALSE(n.Twice.Filled());
}

TEST(RowTable, NamesTheFirstUnfilledRowInDeclarationOrder)
{
    Needs n;
    std::vector<std::string> names;
    for (const platform::RowBase *row : n.Rows())
        names.push_back(row->Name());
    EXPECT_EQ(names, (std::vector<std::string>{"Twice", "Caption", "Show"}));
    EXPECT_EQ(firstUnfilled(n), "Twice");

    n.Twice = [](int v) { return v; };
    EXPECT_EQ(firstUnfilled(n), "Caption");
    // A row whose window is not built yet counts as filled, answers its
    // default and stays marked.
    n.Caption.FillNotBuiltYet();
    EXPECT_EQ(n.Caption(), "own");
    EXPECT_TRUE(n.Caption.NotBuiltYet());
    EXPECT_EQ(firstUnfilled(n), "Show");
    n.Show = [](int) {};
    EXPECT_EQ(n.FirstUnfilled(), nullptr);
}

TEST(RowTable, AFreshTableEmptiesEveryRowAndTheWalkStillSeesThem)
{
    Needs n;
    n.Twice = [](int v) { return v; };
    n.Caption = [] { return QStringLiteral("main"); };
    n.Show = [](int) {};
    n = Needs{};
    EXPECT_EQ(n.Rows().size(), 3u);
    EXPECT_EQ(firstUnfilled(n), "Twice");
    EXPECT_EQ(n.Caption(), "own");
}

} // namespace
