// The map window's binding to the exchange library against stand-ins and the
// real library: which library counts, what is shown, what passes each way.
#include "navigation/routedesk/RoutedeskBinding.h"

#include "platform/Dialogs.h"
#include "../support/ScriptedDialogs.h"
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
    // Declared first, so it exists when m_moved is built from its path and is removed only after
    // m_moved is destroyed.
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
        // Made anew for each case, so the message count covers this case alone.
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
    // 300 plain letters plus '/' make a 301-byte folder, which is cut to exactly 255 bytes.
    EXPECT_EQ(navigation::RoutedeskFolderText(QString(300, 'a') + "/x").size(), 255);
    EXPECT_TRUE(dialogs.messages.empty());
}

// Loading succeeds without the execute entry; only the call reports it, showing one message and
// returning an empty text.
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

// Worked bounds: 150 two-byte characters are 300 bytes, cut at 254 because 255 would split one;
// '/' and 100 three-byte characters are 301 bytes, cut at 1 + 84 × 3 = 253; plain letters reach
// 255.
TEST(RoutedeskBindingTest, LongFoldersAreCutBetweenWholeCharacters)
{
    // 300 bytes of names in two- and three-byte characters, and plain ones.
    const QString folders[] = {QString(150, QChar(0xE4)) + "/x.wpl", "/" + QString(100, QChar(0x20AC)) + "/x.wpl",
                               QString(300, 'a') + "/x.wpl"};
    for (const QString &folder : folders) {
        // The folder part through the last '/', which the cut text must begin.
        const QByteArray whole = folder.left(folder.lastIndexOf('/') + 1).toUtf8();
        const QByteArray text = navigation::RoutedeskFolderText(folder);
        EXPECT_LE(text.size(), 255);
        EXPECT_GE(text.size(), 253);
        EXPECT_TRUE(whole.startsWith(text));
        // A split character would not come through decoding and encoding again unchanged.
        EXPECT_EQ(QString::fromUtf8(text).toUtf8(), text) << "a character was split";
        EXPECT_FALSE(QString::fromUtf8(text).contains(QChar::ReplacementCharacter));
    }
    // A short folder stays whole: here 9 bytes, with ä taking two.
    EXPECT_EQ(navigation::RoutedeskFolderText(QString::fromUtf8("/h\xc3\xa4user/a.wpl")), "/h\xc3\xa4user/");
}
