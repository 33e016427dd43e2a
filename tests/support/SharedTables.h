#pragma once

// What a test sets in the tables every test program shares (the areas' rows,
// the delay scale) is undone when the test ends: each is saved as a test
// starts and put back as it ends, so a test starts with what its suite set up
// (SetUpTestSuite) or with the defaults; when the suite ends, the defaults
// come back. No test resets them by hand.

#include <functional>
#include <memory>

namespace testsupport {

struct SharedTable {
    std::function<void()> save;
    std::function<void()> restore;
    std::function<void()> clear;
};

// Registers a table; the shared test main undoes its changes around every test.
bool KeepAroundEveryTest(SharedTable table);

// A table reached through its accessor, as each area states its rows.
template <class Table>
bool KeepAroundEveryTest(Table &(*table)())
{
    auto saved = std::make_shared<Table>();
    return KeepAroundEveryTest(SharedTable{[=] { *saved = table(); }, [=] { table() = *saved; }, [=] { table() = Table{}; }});
}

// Installs the listener that does it; called once by the shared test main.
void UndoSharedTablesAroundEveryTest();

} // namespace testsupport
