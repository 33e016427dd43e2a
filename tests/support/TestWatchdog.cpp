#include "TestWatchdog.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// ctest ends a Qt test at 120 s, counted from the program's start; a busy
// machine stretches a test's seconds several times over, up to that.
constexpr milliseconds kDefaultDeadline{100000};
// Past the deadline, how often the windows that came up since are closed.
constexpr milliseconds kCloseRound{100};
// How long a test may take to end after its deadline before the thread ends
// the program: a tenth of the deadline, at least this.
constexpr milliseconds kLeastGrace{5000};
// Labels quoted per window.
constexpr qsizetype kQuotedLabels = 8;

std::optional<milliseconds> EnvMs(const char *name)
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue(name, &ok);
    return ok && ms >= 0 ? std::optional<milliseconds>(ms) : std::nullopt;
}

milliseconds Grace(milliseconds deadline) { return std::max(kLeastGrace, deadline / 10); }

// The windows on screen, the innermost loop's first: a popup menu, Qt's
// modal box, then the others.
std::vector<QPointer<QWidget>> ShownWindows()
{
    std::vector<QPointer<QWidget>> out;
    const auto add = [&out](QWidget *w) {
        if (w && w->isVisible() && w->windowType() != Qt::Desktop
            && std::find(out.begin(), out.end(), w) == out.end())
            out.emplace_back(w);
    };
    add(QApplication::activePopupWidget());
    add(QApplication::activeModalWidget());
    for (QWidget *w : QApplication::topLevelWidgets())
        add(w);
    return out;
}

QString Quoted(const QString &text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

QString DescribeWindow(QWidget *w)
{
    QString line = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        line += QLatin1Char(' ') + w->objectName();
    line += QStringLiteral(" titled ") + Quoted(w->windowTitle());
    if (w == QApplication::activeModalWidget())
        line += QStringLiteral(" (modal)");
    QStringList texts;
    if (auto *box = qobject_cast<QMessageBox *>(w)) {
        texts << box->text();
        if (!box->informativeText().isEmpty())
            texts << box->informativeText();
    } else {
        for (QLabel *label : w->findChildren<QLabel *>())
            if (texts.size() < kQuotedLabels && label->isVisible() && !label->text().isEmpty())
                texts << label->text();
    }
    for (const QString &text : texts)
        line += QStringLiteral("\n      ") + Quoted(text);
    return line;
}

QString Screen()
{
    QStringList lines;
    for (const QPointer<QWidget> &w : ShownWindows())
        lines << QStringLiteral("    ") + DescribeWindow(w);
    return lines.isEmpty() ? QStringLiteral("    no window") : lines.join(QLatin1Char('\n'));
}

// Ends every loop a window runs: a dialog is rejected (its box's Cancel or
// Escape), another window closed, once; one that refuses, or asks again
// when closed, is hidden, which ends its loop as well.
void CloseWindows(std::vector<QPointer<QWidget>> &asked)
{
    for (const QPointer<QWidget> &w : ShownWindows()) {
        if (!w || !w->isVisible())
            continue;
        if (std::find(asked.begin(), asked.end(), w) == asked.end()) {
            // Marked first: a close that asks runs a loop, and rounds, inside it.
            asked.push_back(w);
            if (auto *dialog = qobject_cast<QDialog *>(w.data()))
                dialog->reject();
            else
                w->close();
        }
        if (w && w->isVisible())
            w->hide();
    }
}

// The thread that ends the program when a test does not end after its
// deadline: its thread runs no events, or its boxes keep coming back.
class Backstop {
public:
    Backstop()
        : m_thread([this] { Run(); })
    {
    }
    ~Backstop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    void Arm(const std::string &test, Clock::time_point at)
    {
        {
            std::lock_guard lock(m_mutex);
            m_test = test;
            m_at = at;
            m_armed = true;
            m_screen.clear();
        }
        m_wake.notify_all();
    }
    void Disarm()
    {
        {
            std::lock_guard lock(m_mutex);
            m_armed = false;
        }
        m_wake.notify_all();
    }
    void SetScreen(const std::string &screen)
    {
        std::lock_guard lock(m_mutex);
        m_screen = screen;
    }

private:
    void Run()
    {
        std::unique_lock lock(m_mutex);
        while (!m_stop) {
            if (!m_armed) {
                m_wake.wait(lock);
                continue;
            }
            m_wake.wait_until(lock, m_at);
            if (m_stop || !m_armed || Clock::now() < m_at)
                continue;
            std::fprintf(stderr, "\n[ WATCHDOG ] %s did not end after its deadline: ", m_test.c_str());
            if (m_screen.empty())
                std::fprintf(stderr, "its thread processed no events since (a wait that runs none).\n");
            else
                std::fprintf(stderr, "its windows were closed and it still runs. On screen at the deadline:\n%s\n",
                             m_screen.c_str());
            std::fprintf(stderr, "[ WATCHDOG ] The test program ends here.\n");
            std::fflush(nullptr);
            std::_Exit(EXIT_FAILURE);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    bool m_armed = false;
    Clock::time_point m_at;
    std::string m_test;
    std::string m_screen;
    std::thread m_thread;
};

class Listener : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo &info) override
    {
        m_test = std::string(info.test_suite_name()) + '.' + info.name();
        Arm(TestDeadline());
    }
    void OnTestEnd(const testing::TestInfo &) override { Disarm(); }

    void Arm(milliseconds fromNow)
    {
        Disarm();
        m_timers = std::make_unique<QObject>();
        m_asked.clear();
        m_deadline = fromNow;
        QTimer::singleShot(fromNow, Qt::PreciseTimer, m_timers.get(), [this] { Fire(); });
        m_backstop.Arm(m_test, Clock::now() + fromNow + Grace(fromNow));
    }

private:
    // The test's own deadline, within what is left of the run's.
    milliseconds TestDeadline() const
    {
        milliseconds deadline = EnvMs("CUBELOGIC_TEST_DEADLINE_MS").value_or(kDefaultDeadline);
        if (const std::optional<milliseconds> run = EnvMs("CUBELOGIC_TEST_RUN_DEADLINE_MS")) {
            const auto spent = std::chrono::duration_cast<milliseconds>(Clock::now() - m_runStart);
            deadline = std::min(deadline, std::max(*run - spent, milliseconds(0)));
        }
        return deadline;
    }

    void Disarm()
    {
        m_timers.reset();
        m_backstop.Disarm();
    }

    void Fire()
    {
        const QString screen = Screen();
        m_backstop.SetScreen(screen.toStdString());
        ADD_FAILURE() << m_test << " ran past its deadline of " << m_deadline.count() << " ms. On screen:\n"
                      << screen.toStdString() << "\nThe watchdog closes these windows.";
        CloseRound();
    }

    void CloseRound()
    {
        // The next round is set first: closing a window may open a box whose
        // loop holds this round until the next one closes it.
        QTimer::singleShot(kCloseRound, m_timers.get(), [this] { CloseRound(); });
        CloseWindows(m_asked);
    }

    const Clock::time_point m_runStart = Clock::now();
    std::string m_test;
    milliseconds m_deadline{0};
    std::unique_ptr<QObject> m_timers;
    std::vector<QPointer<QWidget>> m_asked;
    Backstop m_backstop;
};

Listener *g_listener = nullptr;

} // namespace

TestWatchdog::TestWatchdog()
{
    g_listener = new Listener;
    testing::UnitTest::GetInstance()->listeners().Append(g_listener);
}

TestWatchdog::~TestWatchdog()
{
    delete testing::UnitTest::GetInstance()->listeners().Release(g_listener);
    g_listener = nullptr;
}

void SetTestDeadline(milliseconds fromNow)
{
    if (g_listener)
        g_listener->Arm(fromNow);
}

} // namespace testsupport
