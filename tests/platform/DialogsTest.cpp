// Message boxes: the self-closing information keeps to its time, in the
// windowed boxes and in the script that tests read back.
#include "platform/Dialogs.h"
#include "../support/ScriptedDialogs.h"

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
    for (const int ms : {2500, 200}) {
        SCOPED_TRACE(ms);
        bool seen = false;
        bool rescued = false;
        QTimer probe, rescue;
        rescue.setSingleShot(true);
        // Due before the box's own timer, so it sees the box however late
        // a busy machine runs them.
        QObject::connect(&probe, &QTimer::timeout, [&] { seen = seen || QApplication::activeModalWidget() != nullptr; });
        // Only for a box that stays: it would close long after its time.
        QObject::connect(&rescue, &QTimer::timeout, [&] {
            if (QWidget *box = QApplication::activeModalWidget()) {
                rescued = true;
                box->close();
            }
        });
        probe.start(10);
        rescue.start(ms + 30000);
        QElapsedTimer clock;
        clock.start();
        platform::ShowTimedMessage(nullptr, "Switching to Helm-Board...", "INFORMATION", ms);
        const qint64 elapsed = clock.elapsed();
        EXPECT_TRUE(seen) << "the box was shown";
        EXPECT_FALSE(rescued) << "closed itself";
        EXPECT_GE(elapsed, ms - 20);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}
