// Every refusal on a path that saves or keeps the pilot's data, met on the
// whole program: it says why, the data stays where it was, and its way out
// brings the data into a file.
#include "StartupFixture.h"

#include "navigation/windows/UNav.h"

#include "../support/SaveRefusals.h"

namespace {

class SaveRefusals : public StartupFixture {};

TEST_F(SaveRefusals, EachRefusalSaysWhyKeepsTheDataAndHasAWayOut)
{
    Store("InstallerVersion", "V2.22a");
    Store("ComPort1.Port", dir.filePath("no-such-tty"));
    ASSERT_TRUE(startup::CreateWindows(start));
    // The hub as the pilot clicks in it has painted once: its series are
    // made with its first paint.
    FDebug->grab();
    QDir files(dir.filePath("files"));
    ASSERT_TRUE(files.mkpath("."));
    testsupport::RefusalContext context{dialogs, files};
    for (const testsupport::SaveRefusal &row : testsupport::SaveRefusals()) {
        SCOPED_TRACE(std::string(row.path) + ": " + row.refusal);
        // Two points no file has; a recording of two samples.
        TFWaypointList *list = startup::Built(FWaypointList);
        list->ClearList();
        FNav->SetTargetPoint(48.25, 11.5);
        list->AddPresetPoint(1);
        FNav->SetTargetPoint(48.26, 11.5);
        list->AddPresetPoint(1);
        FDebug->ScopeData.Clear();
        for (int key = 1; key <= 2; ++key)
            FDebug->ScopeData.Append(key, {});
        FDebug->ScopeSampleIndex = 3;

        dialogs.messages.clear();
        row.refuse(context);
        ASSERT_FALSE(dialogs.messages.empty()) << "nothing said";
        EXPECT_TRUE(dialogs.messages.back().text.contains(QLatin1String(row.says))
                    || dialogs.messages.front().text.contains(QLatin1String(row.says)))
            << dialogs.messages.back().text.toStdString();
        EXPECT_TRUE(row.dataKept(context));
        dialogs.messages.clear();
        EXPECT_TRUE(row.takeWayOut(context));
        for (const platform::ShownMessage &m : dialogs.messages)
            EXPECT_NE(m.icon, platform::MsgIcon::Error) << m.text.toStdString();
    }
}

} // namespace
