// The tests' watchdog: a test held in a window nobody answers fails past its
// deadline with what was on screen, and its windows close so it ends; a test
// whose thread runs no events ends the program with a message.
#include "../support/TestWatchdog.h"
#include "../support/WaitUntil.h"

#include "platform/widgets/ModalShow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <QVBoxLayout>

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using testing::HasSubstr;

namespace {

// A window with a line of text, shown through the program's modal function.
class Window : public QDialog {
public:
    Window(const char *name, const char *text)
    {
        setObjectName(QLatin1String(name));
        setWindowTitle(QStringLiteral("Window ") + QLatin1String(name));
        (new QVBoxLayout(this))->addWidget(new QLabel(QLatin1String(text)));
    }
};

// A window that takes no close: the close box and a close() in code do nothing.
class Stubborn : public QWidget {
public:
    Stubborn() { setObjectName(QStringLiteral("Stubborn")); }

protected:
    void closeEvent(QCloseEvent *e) override { e->ignore(); }
};

// A dialog that asks before it goes, and stays when the answer is no.
class Asking : public Window {
public:
    Asking()
        : Window("Asking", "A dialog that asks before it goes")
    {
    }
    void reject() override
    {
        if (QMessageBox::question(this, QStringLiteral("Leave"), QStringLiteral("Really leave?")) == QMessageBox::Yes)
            Window::reject();
    }
};

int messageBox(const char *text)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Route-Desk"), QLatin1String(text), QMessageBox::Ok);
    return box.exec();
}

struct Held {
    const char *what;
    // Opens windows from the event loop; returns once they have gone.
    std::function<void()> open;
    std::vector<const char *> shown;   // in the failure's text
};

const Held kHeld[] = {
    {"a message box nobody answers", [] { messageBox("Nobody answers this box"); },
     {"QMessageBox", "\"Route-Desk\"", "Nobody answers this box", "(modal)"}},
    {"a window shown by the program's modal function",
     [] {
         Window w("Lonely", "A window nobody closes");
         platform::ShowModal(&w);
     },
     {"Lonely", "\"Window Lonely\"", "A window nobody closes"}},
    {"a box inside a modal window",
     [] {
         Window w("Outer", "The window under the box");
         QTimer::singleShot(0, &w, [] { messageBox("The box on top"); });
         platform::ShowModal(&w);
     },
     {"Outer", "The window under the box", "The box on top"}},
    {"a window that refuses its close", [] {
         Stubborn w;
         platform::ShowModal(&w);
     },
     {"Stubborn"}},
    {"a dialog whose close asks a question", [] {
         Asking w;
         platform::ShowModal(&w);
     },
     {"Asking", "A dialog that asks before it goes"}},
};

TEST(TestWatchdog, FailsATestHeldInAWindowAndClosesItsWindows)
{
    for (const Held &held : kHeld) {
        SCOPED_TRACE(held.what);
        bool ended = false;
        QTimer::singleShot(0, [&] {
            held.open();
            ended = true;
        });
        testing::TestPartResultArray failures;
        {
            testing::ScopedFakeTestPartResultReporter record(
                testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
            testsupport::SetTestDeadline(300ms);
            // Returns only once the windows' loops have ended.
            waitUntil([&] { return ended; }, 60000);
            // Back to a deadline that nothing here reaches: the closing stops.
            testsupport::SetTestDeadline(60s);
        }
        EXPECT_TRUE(ended);
        ASSERT_EQ(failures.size(), 1);
        const testing::TestPartResult &failure = failures.GetTestPartResult(0);
        EXPECT_TRUE(failure.nonfatally_failed());
        const std::string message = failure.message();
        EXPECT_THAT(message, HasSubstr("TestWatchdog.FailsATestHeldInAWindowAndClosesItsWindows ran past its deadline of 300 ms"));
        for (const char *text : held.shown)
            EXPECT_THAT(message, HasSubstr(text));
        for (QWidget *w : QApplication::topLevelWidgets())
            EXPECT_FALSE(w->isVisible()) << w->metaObject()->className();
    }
}

// Run by the test below as a program of their own, with a short deadline.
TEST(TestWatchdogChild, DISABLED_BoxNobodyAnswers)
{
    messageBox("Nobody answers this box");
}

TEST(TestWatchdogChild, DISABLED_ThreadThatRunsNoEvents)
{
    std::this_thread::sleep_for(60s);
}

TEST(TestWatchdogChild, DISABLED_Passes)
{
    SUCCEED();
}

struct Child {
    const char *test;
    std::vector<const char *> said;
};

const Child kChildren[] = {
    // The failure is the test's own; the next test runs.
    {"DISABLED_BoxNobodyAnswers",
     {"[  FAILED  ] TestWatchdogChild.DISABLED_BoxNobodyAnswers", "Nobody answers this box",
      "[       OK ] TestWatchdogChild.DISABLED_Passes"}},
    // Without events no window can be closed: the program ends, saying which test held it.
    {"DISABLED_ThreadThatRunsNoEvents",
     {"[ WATCHDOG ] TestWatchdogChild.DISABLED_ThreadThatRunsNoEvents did not end after its deadline",
      "processed no events", "The test program ends here."}},
};

TEST(TestWatchdog, EndsATestProgramAsAFailure)
{
    for (const Child &child : kChildren) {
        SCOPED_TRACE(child.test);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CUBELOGIC_TEST_DEADLINE_MS"), QStringLiteral("300"));
        env.remove(QStringLiteral("CUBELOGIC_TEST_RUN_DEADLINE_MS"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"),
                 QStringLiteral("--gtest_filter=TestWatchdogChild.") + QLatin1String(child.test)
                     + QStringLiteral(":TestWatchdogChild.DISABLED_Passes")});
        // Ended by the watchdog, long before the test itself would end.
        ASSERT_TRUE(p.waitForFinished(50000));
        const std::string output = p.readAll().toStdString();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << output;
        EXPECT_EQ(p.exitCode(), 1) << output;
        for (const char *text : child.said)
            EXPECT_THAT(output, HasSubstr(text));
    }
}

} // namespace
