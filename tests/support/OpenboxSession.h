#pragma once
// A real window manager for tests on an X server: openbox, started by the
// test and ended with it.
#include "WaitUntil.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

class OpenboxSession {
public:
    static constexpr int kWindowManagerMs = 20000;

    ~OpenboxSession()
    {
        if (m_wm.state() != QProcess::NotRunning) {
            m_wm.terminate();
            m_wm.waitForFinished();
        }
    }
    bool Running() const { return m_wm.state() != QProcess::NotRunning; }

    // Started, and framing windows.
    ::testing::AssertionResult Start(const QString &program)
    {
        m_wm.start(program, {QStringLiteral("--sm-disable")});
        if (!m_wm.waitForStarted())
            return ::testing::AssertionFailure() << m_wm.errorString().toStdString();
        if (!framesWindows())
            return ::testing::AssertionFailure() << "openbox framed no window";
        return ::testing::AssertionSuccess();
    }

private:
    // A window mapped before the window manager took the screen is framed
    // without Qt hearing of it: a probe is shown until one comes framed.
    static bool framesWindows()
    {
        QWidget probe;
        probe.resize(100, 50);
        QDeadlineTimer deadline(kWindowManagerMs);
        while (!deadline.hasExpired()) {
            probe.show();
            if (waitUntil([&] { return probe.windowHandle() && probe.windowHandle()->frameMargins().top() > 0; }, 500))
                return true;
            probe.hide();
        }
        return false;
    }

    QProcess m_wm;
};
