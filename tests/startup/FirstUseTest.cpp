// Windows built on their first use: the start keeps their place in the order
// and their splash step; what the other areas read of them before that is
// what a window built at the start would answer; the first use builds them.
#include "StartupFixture.h"

#include "hub/model/HubNeeds.h"
#include "settings/windows/USV_Config.h"

#include <QCheckBox>

#include <functional>
#include <string>

namespace {

using FirstUse = StartupFixture;

struct CrossRead {
    std::string row;
    std::function<bool()> read;
};

// Every read another area makes of the parameter editor without showing it.
std::vector<CrossRead> editorReads()
{
    return {
        {"hub.EditorVisible", [] { return hub::Needs().EditorVisible(); }},
        {"hub.ParamSetValid", [] { return hub::Needs().ParamSetValid(); }},
    };
}

TEST_F(FirstUse, TheEditorAnswersBeforeItIsBuiltAsABuiltOneDoes)
{
    ASSERT_TRUE(startup::CreateWindows(start));
    EXPECT_EQ(FSV_Config, nullptr) << "built at the start";
    EXPECT_TRUE(startup::CreationOrder().contains("TFSV_Config"));
    EXPECT_TRUE(startup::SplashReports().contains("Settings"));

    std::vector<bool> before;
    for (const CrossRead &r : editorReads())
        before.push_back(r.read());
    ASSERT_NE(startup::Built(FSV_Config), nullptr);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(editorReads()[i].read(), before[i]) << editorReads()[i].row;
    // Built once: a second use finds the same window.
    TFSV_Config *built = FSV_Config;
    EXPECT_EQ(startup::Built(FSV_Config), built);
    startup::DestroyWindows();
    EXPECT_EQ(FSV_Config, nullptr);
}

TEST_F(FirstUse, TheHubsUsesBuildTheEditor)
{
    ASSERT_TRUE(startup::CreateWindows(start));
    ASSERT_EQ(FSV_Config, nullptr);
    hub::Needs().SetEditorExpertView(true);
    ASSERT_NE(FSV_Config, nullptr);
    EXPECT_TRUE(FSV_Config->CBExpertView->isChecked());
    startup::DestroyWindows();

    ASSERT_TRUE(startup::CreateWindows(start));
    ASSERT_EQ(FSV_Config, nullptr);
    hub::Needs().ShowSettingsEditor();
    ASSERT_NE(FSV_Config, nullptr);
    EXPECT_TRUE(modalShown.contains("FSV_Config"));
}

} // namespace
