// The main window's terminal on a pseudo-terminal: typed keys are raw writes
// like any other, the emulation never answers a board by itself, and the
// screen is white on black.
#include "StartupFixture.h"
#include "../support/Named.h"
#include "../support/WaitUntil.h"

#include "PtyPeer.h"

#include "navigation/windows/UNav.h"

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>

namespace {

class TerminalRaw : public StartupFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartupFixture::SetUp());
        ASSERT_TRUE(startup::CreateWindows(start));
        ASSERT_TRUE(peer.Open());
        peer.OnBytes = [this](const QByteArray &b) { got += b; };
        FMain->ComComboBox1->setEditText(peer.DevicePath());
        FMain->ComLed1Click();
        ASSERT_TRUE(FMain->ComPort1.Connected());
    }
    void TearDown() override
    {
        if (FMain)
            FMain->ComPort1.Close();
        StartupFixture::TearDown();
    }
    void type(int key, const QString &text)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(FMain->ComTerminal1, &press);
    }
    // Everything the peer received until now.
    QByteArray received()
    {
        EXPECT_TRUE(waitForQueuedCalls());
        EXPECT_TRUE(peer.ReadAllWritten());
        return got;
    }

    sim::PtyPeer peer{dir.filePath("tty")};
    QByteArray got;
};

TEST_F(TerminalRaw, TypedKeysGoOutOnlyWhenARawWriteMay)
{
    ASSERT_TRUE(FNav && Named<QAction>(FNav, "ChkReadOnly"));
    struct Case {
        const char *name;
        std::function<void(bool)> hold;   // true: set the condition, false: clear it
        bool sent;
    };
    const Case cases[] = {
        {"the port is open", [](bool) {}, true},
        {"\"RX only\" is ticked", [](bool on) { Named<QAction>(FNav, "ChkReadOnly")->setChecked(on); }, false},
        {"a write failure is pending", [](bool on) { FMain->Link.PortFault = on; }, false},
        {"the terminal is detached", [](bool on) { FMain->ComTerminal1->SetComPort(on ? nullptr : &FMain->ComPort1); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        got.clear();
        c.hold(true);
        type(Qt::Key_A, "a");
        type(Qt::Key_Up, QString());
        type(Qt::Key_Backspace, "\b");
        EXPECT_EQ(received(), c.sent ? QByteArray("a\x1b[A\b") : QByteArray());
        c.hold(false);
    }
    // The line itself was never in question.
    got.clear();
    type(Qt::Key_Z, "z");
    EXPECT_EQ(received(), "z");
}

TEST_F(TerminalRaw, QueriesFromTheBoardShowButGetNoAnswer)
{
    // Device attributes, cursor position and status: an emulation answers
    // them; the board would take the answer for typed input.
    ASSERT_TRUE(peer.Write("Ready\x1b[c\x1b[6n\x1b[5n\x1b[>c\r\n"));
    EXPECT_TRUE(waitUntil([&] { return FMain->ComTerminal1->ScreenText().contains("Ready"); }));
    EXPECT_EQ(received(), QByteArray());
}

TEST_F(TerminalRaw, AKeyThatCannotBeWrittenStartsTheReconnect)
{
    FMain->ComTerminal1->ClearScreen();
    peer.Close();
    type(Qt::Key_A, "a");
    // Within the key's own handling, before any read error could be noticed.
    EXPECT_TRUE(FMain->ComTerminal1->ScreenText().contains("Reconnecting comport..."))
        << FMain->ComTerminal1->ScreenText().toStdString();
    EXPECT_FALSE(FMain->Link.PortFault);
}

TEST_F(TerminalRaw, WhiteAndLimeOnBlack)
{
    platform::TComTerminal &t = *FMain->ComTerminal1;
    t.ClearScreen();
    t.SetTextColor(boardlink::kLime);
    t.WriteStr("Terminal @57600\r\n");
    t.SetTextColor(boardlink::kWhite);
    t.WriteStr("typed");
    EXPECT_EQ(t.CellColor(0, 0), boardlink::kLime);
    EXPECT_EQ(t.CellColor(1, 0), boardlink::kWhite);
    t.resize(400, 300);
    const QImage shot = t.grab().toImage();
    // Below the two lines nothing is written: the background shows.
    for (const QPoint p : {QPoint(200, 250), QPoint(20, 200), QPoint(350, 120)})
        EXPECT_EQ(QColor(shot.pixel(p)), QColor(Qt::black)) << p.x() << "," << p.y();
}

} // namespace
