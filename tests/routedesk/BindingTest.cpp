// The map window's binding to the exchange library against stand-ins and the
// real library: which library counts, what is shown, what passes each way.
#include "navigation/routedesk/RoutedeskBinding.h"

#include "platform/Dialogs.h"
#include "platform/ProgramFolder.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using navigation::RoutedeskBinding;
using State = RoutedeskBinding::State;

namespace {
// A program folder with `library` as its libRoutedesk.so (none when empty).
class ProgramFolder {
public:
    explicit ProgramFolder(const char *library)
    {
        if (*library)
            QFile::copy(QLatin1String(library), m_dir.filePath(QLatin1String(navigation::kRoutedeskLibraryFile)));
    }

private:
    QTemporaryDir m_dir;
    platform::ScopedProgramFolder m_moved{m_dir.path() + '/'};
};
} // namespace

TEST(RoutedeskBindingTest, OnlyVersionOneFromTheProgramFolderIsBound)
{
    struct Case {
        const char *library;
        State state;
        const char *message;
    } cases[] = {
        {"", State::Missing, nullptr},
        {FAKE_V2, State::Refused, "ROUTEDESK.DLL incomp."},
        {FAKE_NO_VERSION, State::Refused, "ROUTEDESK.DLL Version not found"},
        {ROUTEDESK_LIBRARY, State::Bound, nullptr},
    };
    for (const Case &c : cases) {
        platform::ScopedScriptedDialogs dialogs;
        ProgramFolder folder(c.library);
        RoutedeskBinding binding;
        EXPECT_EQ(binding.LoadRoutedeskLibrary(nullptr), c.state) << c.library;
        if (c.message) {
            ASSERT_EQ(dialogs.messages.size(), 1u);
            EXPECT_EQ(dialogs.last()->text, c.message);
        } else {
            EXPECT_TRUE(dialogs.messages.empty());
        }
    }
}

TEST(RoutedeskBindingTest, ExecutePassesTheFolderPartAndCopiesThePath)
{
    platform::ScopedScriptedDialogs dialogs;
    ProgramFolder folder(FAKE_ECHO);
    RoutedeskBinding binding;
    ASSERT_EQ(binding.LoadRoutedeskLibrary(nullptr), State::Bound);
    EXPECT_EQ(binding.Execute(nullptr, "/home/pilot/missions/last.wpl"), "/home/pilot/missions/mission.wpl");
    EXPECT_EQ(navigation::RoutedeskFolderText(QString(300, 'a') + "/x").size(), 255);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST(RoutedeskBindingTest, MissingExecuteEntryIsReportedAtTheClick)
{
    platform::ScopedScriptedDialogs dialogs;
    ProgramFolder folder(FAKE_NO_EXECUTE);
    RoutedeskBinding binding;
    ASSERT_EQ(binding.LoadRoutedeskLibrary(nullptr), State::Bound);
    EXPECT_EQ(binding.Execute(nullptr, "/x/y"), QString());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.last()->text, "Error Routedesk execute!");
}
