// The terminal: ANSI streams, colours, line feeds, size, and typed keys on a
// pseudo-terminal.
#include "PtyPeer.h"

#include "link/protocol/FrameLink.h"
#include "platform/widgets/ComTerminal.h"
#include "platform/Delay.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <gtest/gtest.h>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using platform::TComTerminal;

TEST(Terminal, AnsiStreamGivesScreenTextAndColours)
{
    TComTerminal t;
    const QByteArray stream("\x1b[31mRED\x1b[0m plain\r\nline2\x1b[1;20Hat20");
    t.RxBuf(stream.constData(), int(stream.size()));
    EXPECT_EQ(t.RowText(0), "RED plain          at20");
    EXPECT_EQ(t.RowText(1), "line2");
    const QColor red = t.CellColor(0, 0);
    EXPECT_GT(red.red(), 150);
    EXPECT_LT(red.green(), 60);
    EXPECT_EQ(t.CellColor(0, 4), QColor(255, 255, 255));   // after the reset: white

    // The program's own colours are exact.
    t.ClearScreen();
    EXPECT_EQ(t.ScreenText(), "");
    const std::pair<QColor, const char *> colours[] = {
        {boardlink::kLime, "lime"}, {boardlink::kYellow, "OK"}, {boardlink::kLightRed, "err"}, {boardlink::kWhite, "w"}};
    for (const auto &[c, text] : colours) {
        t.SetTextColor(c);
        t.WriteStr(QByteArray(text) + "\r\n");
    }
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(t.CellColor(row, 0), colours[row].first) << row;
    EXPECT_EQ(t.ScreenText(), "lime\nOK\nerr\nw");

    // 8-bit text from the boards and the language files is Windows-1252.
    t.ClearScreen();
    const QByteArray latin("Gr\xfc\xdf""e 25\xb0 \x80 \xe4");
    t.RxBuf(latin.constData(), int(latin.size()));
    EXPECT_EQ(t.RowText(0), QString::fromUtf8("Grüße 25° € ä"));
}

TEST(Terminal, LineFeedAfterCarriageReturnAndSizes)
{
    TComTerminal t;
    t.RxBuf("abc\rX", 5);
    EXPECT_EQ(t.RowText(0), "Xbc");
    t.ClearScreen();
    t.AppendLF = true;
    t.RxBuf("abc\rX", 5);
    EXPECT_EQ(t.ScreenText(), "abc\nX");

    t.SetSize(60, 300);
    t.ClearScreen();
    t.WriteStr(QByteArray(301, 'x'));
    EXPECT_EQ(t.RowText(0).size(), 300);
    EXPECT_EQ(t.RowText(1), "x");
    t.SetSize(25, 96);
    t.ClearScreen();
    t.WriteStr(QByteArray(97, 'y'));
    EXPECT_EQ(t.RowText(0).size(), 96);
    EXPECT_EQ(t.RowText(1), "y");
    // Lines that scroll off the top stay in the text.
    t.ClearScreen();
    for (int i = 0; i < 40; ++i)
        t.WriteStr(QByteArray::number(i) + "\r\n");
    EXPECT_TRUE(t.ScreenText().startsWith("0\n1\n2\n"));
}

TEST(Terminal, TypedKeysReachThePeerRawWithoutEcho)
{
    QTemporaryDir dir;
    sim::PtyPeer peer(dir.filePath("tty"));
    ASSERT_TRUE(peer.Open());
    platform::TComPort port;
    port.SetPort(peer.DevicePath());
    TComTerminal t;
    t.SetComPort(&port);
    ASSERT_TRUE(t.SetConnected(true));
    QByteArray got;
    peer.OnBytes = [&](const QByteArray &b) { got += b; };
    auto type = [&](int key, const QString &text) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(&t, &press);
    };
    type(Qt::Key_A, "A");
    type(Qt::Key_T, "T");
    type(Qt::Key_Return, "\r");
    type(Qt::Key_Up, QString());
    type(Qt::Key_Backspace, "\b");
    for (int i = 0; i < 50 && got.size() < 7; ++i)
        platform::Delay(10);
    EXPECT_EQ(got, QByteArray("AT\r\x1b[A\b"));
    EXPECT_EQ(t.ScreenText(), "") << "no local echo";

    // What the peer sends shows on the screen.
    peer.Write("OK\r\n");
    for (int i = 0; i < 50 && t.ScreenText().isEmpty(); ++i)
        platform::Delay(10);
    EXPECT_EQ(t.ScreenText(), "OK");
    t.SetComPort(nullptr);
}

} // namespace
