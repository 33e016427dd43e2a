// Modal windows as the program's windows expect them: the windows in use when
// a modal window comes up take no input until it closes; windows opened while
// it runs are usable. Input goes the way the window system delivers it
// (through the QWindow), where Qt's own modality would block it.
#include "../support/CloseBox.h"
#include "../support/WaitUntil.h"

#include "platform/Delay.h"
#include "platform/widgets/ModalShow.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A window with one button that counts its clicks and a line to type into.
struct Tool {
    explicit Tool(const char *name, Qt::WindowFlags flags = Qt::Window)
        : window(std::make_unique<QDialog>(nullptr, flags))
    {
        window->setObjectName(name);
        auto *layout = new QVBoxLayout(window.get());
        button = new QPushButton("Go", window.get());
        line = new QLineEdit(window.get());
        layout->addWidget(button);
        layout->addWidget(line);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        window->resize(200, 100);
    }
    std::unique_ptr<QDialog> window;
    QPushButton *button = nullptr;
    QLineEdit *line = nullptr;
    int clicks = 0;
};

// A click and a key as the window system delivers them: to the QWindow,
// where Qt's own modality would stop them too.
void click(QWidget *w)
{
    QWindow *handle = w->window()->windowHandle();
    ASSERT_TRUE(handle);
    QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, w->mapTo(w->window(), w->rect().center()));
}

void type(QLineEdit *line, char key)
{
    line->setFocus();
    QTest::keyClick(line->window()->windowHandle(), key);
}

// Runs `step` from the modal window's own loop once it shows.
void whenShown(QWidget *modal, std::function<void()> step)
{
    auto *poll = new QTimer(qApp);
    poll->start(10);
    QObject::connect(poll, &QTimer::timeout, [poll, modal, step] {
        if (platform::ActiveModalWindow() != modal)
            return;
        poll->stop();
        poll->deleteLater();
        step();
    });
}

class ModalShow : public ::testing::Test {
protected:
    void TearDown() override { platform::SetTerminating(false); }
};

TEST_F(ModalShow, BlocksTheWindowsInUseAndLeavesLaterOnesUsable)
{
    Tool before("before"), later("later"), hidden("hidden"), off("off"), modal("modal");
    before.window->show();
    off.window->show();
    off.window->setEnabled(false);
    whenShown(modal.window.get(), [&] {
        EXPECT_TRUE(platform::ModalBlocked(before.window.get()));
        EXPECT_TRUE(platform::ModalBlocked(before.button));
        EXPECT_FALSE(platform::ModalBlocked(hidden.window.get()));
        EXPECT_FALSE(platform::ModalBlocked(modal.window.get()));
        // A window opened now takes input and can be raised.
        later.window->show();
        later.window->raise();
        EXPECT_FALSE(platform::ModalBlocked(later.window.get()));
        click(later.button);
        type(later.line, 'y');
        EXPECT_EQ(later.clicks, 1);
        EXPECT_EQ(later.line->text(), "y");
        // Clicks, keys and the close box do nothing in a blocked window.
        click(before.button);
        type(before.line, 'x');
        EXPECT_EQ(before.clicks, 0);
        EXPECT_TRUE(before.line->text().isEmpty());
        pressCloseBox(before.window->windowHandle());
        pressCloseBox(later.window->windowHandle());
        EXPECT_TRUE(waitUntil([&] { return !later.window->isVisible(); }));
        EXPECT_TRUE(before.window->isVisible());
        // The program itself may close it.
        before.window->close();
        EXPECT_FALSE(before.window->isVisible());
        before.window->show();
        // The modal window itself works, and its close box ends the loop.
        click(modal.button);
        EXPECT_EQ(modal.clicks, 1);
        pressCloseBox(modal.window->windowHandle());
    });
    EXPECT_EQ(platform::ShowModal(modal.window.get()), QDialog::Rejected);
    EXPECT_FALSE(modal.window->isVisible());
    EXPECT_EQ(platform::ActiveModalWindow(), nullptr);
    // Usable again; a window disabled before stays as it was.
    EXPECT_FALSE(platform::ModalBlocked(before.window.get()));
    click(before.button);
    EXPECT_EQ(before.clicks, 1);
    EXPECT_FALSE(off.window->isEnabled());
    EXPECT_FALSE(modal.window->isModal());
}

TEST_F(ModalShow, NestedModalWindowsBlockInTurnAndReturnTheirResults)
{
    Tool before("before"), outer("outer"), tool("tool"), inner("inner");
    before.window->show();
    int innerResult = -1;
    whenShown(outer.window.get(), [&] {
        tool.window->show();
        whenShown(inner.window.get(), [&] {
            // The outer modal window and the tool it opened are in use now.
            for (QWidget *w : {before.window.get(), outer.window.get(), tool.window.get()})
                EXPECT_TRUE(platform::ModalBlocked(w)) << w->objectName().toStdString();
            click(outer.button);
            click(tool.button);
            inner.window->done(7);
        });
        innerResult = platform::ShowModal(inner.window.get());
        // Back in the outer one: it and its tool work again, the first stays blocked.
        EXPECT_FALSE(platform::ModalBlocked(outer.window.get()));
        EXPECT_FALSE(platform::ModalBlocked(tool.window.get()));
        EXPECT_TRUE(platform::ModalBlocked(before.window.get()));
        // Showing the running modal window again returns at once.
        EXPECT_EQ(platform::ShowModal(outer.window.get()), 0);
        click(tool.button);
        outer.window->accept();
    });
    EXPECT_EQ(platform::ShowModal(outer.window.get()), QDialog::Accepted);
    EXPECT_EQ(innerResult, 7);
    EXPECT_EQ(outer.clicks, 0);
    EXPECT_EQ(tool.clicks, 1);
    EXPECT_FALSE(platform::ModalBlocked(before.window.get()));
}

TEST_F(ModalShow, WindowsThatAreNoDialogsAndTheProgramsEnd)
{
    // A plain window, deleted when it closes: the loop ends, the result is 0.
    auto *plain = new QWidget;
    plain->setAttribute(Qt::WA_DeleteOnClose);
    plain->setWindowModality(Qt::ApplicationModal);
    QPointer<QWidget> alive(plain);
    whenShown(plain, [plain] {
        EXPECT_FALSE(plain->isModal());
        pressCloseBox(plain->windowHandle());
    });
    EXPECT_EQ(platform::ShowModal(plain), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());

    // The program's end ends every modal loop; the window stays as it was.
    Tool modal("modal");
    whenShown(modal.window.get(), [] { platform::SetTerminating(true); });
    platform::ShowModal(modal.window.get());
    EXPECT_TRUE(platform::Terminating());
    EXPECT_EQ(platform::ActiveModalWindow(), nullptr);
}

} // namespace
