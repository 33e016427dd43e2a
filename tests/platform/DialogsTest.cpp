// Message boxes: the self-closing information keeps to its time, in the
// windowed boxes and in the script that tests read back.
#include "platform/Dialogs.h"
#include "../support/ScriptedDialogs.h"
#include "../support/WaitUntil.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

TEST(TimedMessage, TheScriptRecordsItsTime)
{
    platform::ScopedScriptedDialogs dialogs;
    platform::ShowTimedMessage(nullptr, "Switching to Helm-Board...", "INFORMATION", 1500);
    platform::ShowMessage(nullptr, "Stays", "INFORMATION", platform::MsgIcon::Information);
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[0].autoCloseMs, 1500);
    EXPECT_EQ(dialogs.messages[0].icon, platform::MsgIcon::Information);
    EXPECT_EQ(dialogs.messages[1].autoCloseMs, 0);
}

TEST(TimedMessage, TheWindowedBoxClosesAfterItsOwnTime)
{
    // The windowed boxes are the default provider of the test runner.
    struct Case {
        int ms;
        int probeMs;        // the box is asked for then
        bool openAtProbe;
    };
    const Case cases[] = {{2500, 1900, true}, {200, 1000, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ms);
        bool open = false;
        bool rescued = false;
        QTimer probe, rescue;
        probe.setSingleShot(true);
        rescue.setSingleShot(true);
        QObject::connect(&probe, &QTimer::timeout, [&] { open = QApplication::activeModalWidget() != nullptr; });
        QObject::connect(&rescue, &QTimer::timeout, [&] {
            if (QWidget *box = QApplication::activeModalWidget()) {
                rescued = true;
                box->close();
            }
        });
        probe.start(c.probeMs);
        rescue.start(c.ms + 4000);
        QElapsedTimer clock;
        clock.start();
        platform::ShowTimedMessage(nullptr, "Switching to Helm-Board...", "INFORMATION", c.ms);
        const qint64 elapsed = clock.elapsed();
        EXPECT_FALSE(rescued) << "closed itself";
        EXPECT_GE(elapsed, c.ms - 20);
        if (!c.openAtProbe) {
            // Gone before the probe: wait for it to see that.
            while (probe.isActive())
                letEventsRun(10);
        }
        EXPECT_EQ(open, c.openAtProbe);
    }
}
