/*
 * Registered tables are saved as each test starts, restored as it ends and reset to their defaults
 * when its suite ends, by a gtest listener. Registration runs during static initialization; the
 * delay scale is registered here.
 */
#include "SharedTables.h"

#include "platform/Delay.h"

#include <gtest/gtest.h>

#include <vector>

namespace testsupport {
namespace {

// A function-local static, so registrations from other files' static initializers find the vector
// built, whatever order files initialize in.
std::vector<SharedTable> &tables()
{
    static std::vector<SharedTable> all;
    return all;
}

class UndoSharedTables : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override
    {
        for (SharedTable &t : tables())
            t.save();
    }
    // After the fixture is gone, so that nothing it still ran used a default.
    void OnTestEnd(const ::testing::TestInfo &) override
    {
        for (SharedTable &t : tables())
            t.restore();
    }
    void OnTestSuiteEnd(const ::testing::TestSuite &) override
    {
        for (SharedTable &t : tables())
            t.clear();
    }
};

const bool kDelayScaleKept = [] {
    // Shared, so the save and restore lambdas' copies work on one stored scale.
    auto saved = std::make_shared<double>(1.0);
    return KeepAroundEveryTest({[=] { *saved = platform::DelayScale(); }, [=] { platform::SetDelayScale(*saved); },
                                [] { platform::SetDelayScale(1.0); }});
}();

} // namespace

bool KeepAroundEveryTest(SharedTable table)
{
    tables().push_back(std::move(table));
    return true;
}

void UndoSharedTablesAroundEveryTest()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new UndoSharedTables);
}

} // namespace testsupport
