// Message boxes: the self-closing information keeps to its time, in the
// windowed boxes and in the script that tests read back. File dialogs: the
// name a user types is the answer, however soon the dialog took the keyboard.
#include "platform/ComDataPacket.h"
#include "platform/DataPath.h"
#include "platform/Delay.h"
#include "platform/Dialogs.h"
#include "platform/widgets/ModalShow.h"
#include "../support/FileDialogs.h"
#include "../support/PrintQString.h"
#include "../support/ScriptedDialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QAbstractItemView>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <functional>

#include <gtest/gtest-spi.h>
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

// The save dialog proposes a name; the user types another. The typed name is
// the answer whether the dialog had the keyboard in its name field when the
// typing began (a quiet machine), was not the active window yet (a busy one),
// or had the keyboard elsewhere.
TEST(FileDialog, TheTypedNameIsTheAnswerHoweverSoonTheFieldHadTheKeyboard)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct Case {
        const char *when;
        std::function<bool(QFileDialog &)> before;   // runs after the dialog is shown
    } cases[] = {
        {"active, the name field in the focus",
         [](QFileDialog &d) {
             auto *field = d.findChild<QLineEdit *>("fileNameEdit");
             return waitUntil([&] { return d.isActiveWindow() && field->hasFocus(); });
         }},
        {"not active yet", [](QFileDialog &d) { return !d.isActiveWindow(); }},
        {"active, the list of files in the focus",
         [](QFileDialog &d) {
             QWidget *list = nullptr;
             for (auto *view : d.findChildren<QAbstractItemView *>())
                 if (view->isVisible() && view->focusPolicy() != Qt::NoFocus && view->window() == &d)
                     list = view;
             if (!list || !waitUntil([&] { return d.isActiveWindow(); }))
                 return false;
             list->setFocus();
             return list->hasFocus();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.when);
        QFileDialog d(nullptr, QString(), dir.path());
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setOption(QFileDialog::DontUseNativeDialog);
        d.selectFile(dir.filePath("Lake _North_ loop.wpl"));
        d.open();
        ASSERT_TRUE(c.before(d));
        const QString typed = dir.filePath("lake.wpl");
        EXPECT_TRUE(testsupport::AnswerShownFileDialog(&d, typed));
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(d.selectedFiles().size(), 1);
        EXPECT_EQ(d.selectedFiles().value(0), typed);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
}

// The program's own save dialog, left with its proposal: the proposed name
// comes back as it stands.
TEST(FileDialog, EnterKeepsTheProposedName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString proposed = dir.filePath("Lake _North_ loop.wpl");
    const testsupport::FileDialogAnswer keep(std::nullopt);
    EXPECT_EQ(platform::Dialogs().SaveFileName(nullptr, QString(), proposed, "Waypoint files (*.wpl)", "wpl"), proposed);
    EXPECT_TRUE(keep.Answered());
}

// A handler on a data path never runs a modal loop: in the tests a box, a
// file dialog or a modal window asked for inside one fails the test with the
// handler's name. What runs inside a wait of such a handler is no part of
// it; a box said later comes after the handler returned, once per cause.
TEST(DataPathRule, ABoxAskedInsideAPacketHandlerFailsTheTestByName)
{
    platform::ScopedScriptedDialogs dialogs;
    platform::TComDataPacket packets;
    std::function<void()> inHandler;
    packets.OnPacket = [&](const QByteArray &) { inHandler(); };
    const auto packet = [&] { packets.RxBuf("#p\r", 3); };

    const std::pair<const char *, std::function<void()>> asked[] = {
        {"a message box", [] { platform::ShowMessage(nullptr, "held", "ERROR", platform::MsgIcon::Error); }},
        {"a message box", [] { platform::ShowTimedMessage(nullptr, "held", "INFO", 100); }},
        {"a window shown modally", [] {
             QWidget window;
             QTimer::singleShot(0, &window, [&window] { window.hide(); });
             platform::ShowModal(&window);
         }},
    };
    for (const auto &[what, ask] : asked) {
        SCOPED_TRACE(what);
        inHandler = ask;
        EXPECT_NONFATAL_FAILURE(packet(), std::string(what) + " was asked for inside the packet handler (TComDataPacket::OnPacket)");
    }
    EXPECT_EQ(platform::RunningDataPathHandler(), nullptr);

    // A box of another event that runs while the handler waits is that event's own.
    inHandler = [] {
        QTimer::singleShot(0, [] { platform::ShowMessage(nullptr, "a click's box", "INFO", platform::MsgIcon::None); });
        platform::Delay(50);
        EXPECT_STREQ(platform::RunningDataPathHandler(), "the packet handler (TComDataPacket::OnPacket)");
    };
    const size_t before = dialogs.messages.size();
    packet();
    EXPECT_EQ(dialogs.messages.size(), before + 1);

    // Said later: after the handler, and a second failure of the cause while
    // the first waits adds none.
    inHandler = [&] {
        platform::ShowMessageLater(&packets, nullptr, "log", "first", "ERROR", platform::MsgIcon::Error);
        platform::ShowMessageLater(&packets, nullptr, "log", "second", "ERROR", platform::MsgIcon::Error);
        platform::ShowMessageLater(&packets, nullptr, "other", "other", "ERROR", platform::MsgIcon::Error);
    };
    dialogs.messages.clear();
    packet();
    EXPECT_TRUE(dialogs.messages.empty());
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[0].text, "first");
    EXPECT_EQ(dialogs.messages[1].text, "other");
    // Once shown, the cause may be said again.
    packet();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(dialogs.messages.size(), 4u);
}
