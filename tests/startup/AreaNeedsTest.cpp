// Where the areas meet: after the program's windows are created as the start
// does it, every row of every area's needs is filled, so no window falls
// back on a default by oversight.
#include "StartupFixture.h"

#include "hub/model/HubNeeds.h"
#include "platform/Row.h"

#include <string>

namespace {

using AreaNeeds = StartupFixture;

// "area.Row" of the first row nobody filled, or "" when all are filled.
std::string firstUnfilledRow()
{
    for (const startup::AreaTable &t : startup::AreaTables())
        if (const platform::RowBase *row = t.rows->FirstUnfilled())
            return std::string(t.area) + "." + row->Name();
    return "";
}

TEST_F(AreaNeeds, EveryRowOfEveryAreaIsFilledByTheStart)
{
    ASSERT_TRUE(startup::CreateWindows(start));
    EXPECT_EQ(startup::AreaTables().size(), 5u);
    EXPECT_EQ(firstUnfilledRow(), "") << "a row of this area's needs is left unfilled in app/startup/Wiring.cpp";
}

TEST_F(AreaNeeds, TheWalkNamesARowLeftOut)
{
    ASSERT_TRUE(startup::CreateWindows(start));
    hub::Needs().ShowGps = nullptr;
    EXPECT_EQ(firstUnfilledRow(), "hub.ShowGps");
    startup::WireAreas();
    EXPECT_EQ(firstUnfilledRow(), "");
}

} // namespace
