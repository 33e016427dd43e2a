// gtest main for tests that need a QApplication (widgets, timers, the port).
#include "PrivateTerminals.h"
#include "SharedTables.h"
#include "TestWatchdog.h"

#include "platform/DataPath.h"
#include "platform/widgets/QtDialogs.h"
#include "platform/widgets/WindowRules.h"

#include <QApplication>
#include <QLocale>

#include <gtest/gtest.h>

#include <cstring>

int main(int argc, char **argv)
{
    // The build lists every program's tests; a list needs no application.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) {
            ::testing::InitGoogleTest(&argc, argv);
            return RUN_ALL_TESTS();
        }
    // The simulated boards' lines are this test's alone.
    testsupport::UsePrivateTerminals();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale::c());
    platform::InstallQtDialogs();
    // The windows under test follow the program's rules.
    platform::InstallWindowRules();
    ::testing::InitGoogleTest(&argc, argv);
    // A box, file dialog or modal window asked for inside a handler on a
    // data path fails the test: it would hold the data behind it.
    platform::SetModalInDataPathHook([](const char *handler, const char *what) {
        ADD_FAILURE() << what << " was asked for inside " << handler
                      << "; a handler on a data path says a failure after it has returned";
    });
    // A test stuck in a box nobody answers fails and ends.
    testsupport::TestWatchdog watchdog;
    testsupport::UndoSharedTablesAroundEveryTest();
    return RUN_ALL_TESTS();
}
