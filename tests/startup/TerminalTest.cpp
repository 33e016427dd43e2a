// The terminal: ANSI streams, colours, line feeds, size, and typed keys on a
// pseudo-terminal.
#include "PtyPeer.h"
#include "../support/WaitUntil.h"

#include "link/protocol/FrameLink.h"
#include "platform/widgets/ComTerminal.h"
#include "platform/Delay.h"
#include "../support/PrintQString.h"

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPixmap>
#include <QScrollBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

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
    EXPECT_TRUE(waitUntil([&] { return got.size() >= 7; }));
    EXPECT_EQ(got, QByteArray("AT\r\x1b[A\b"));
    EXPECT_EQ(t.ScreenText(), "") << "no local echo";

    // What the peer sends shows on the screen.
    peer.Write("OK\r\n");
    EXPECT_TRUE(waitUntil([&] { return !t.ScreenText().isEmpty(); }));
    EXPECT_EQ(t.ScreenText(), "OK");
    t.SetComPort(nullptr);
}

TEST(Terminal, TextReceivedWhileHiddenShowsTheSameOnceShown)
{
    // The hidden terminal keeps what it receives and parses it when shown or
    // read; the screen, the colours, the scrolled-off lines, the scroll bar
    // and the picture must be those of a terminal that was shown all along.
    TComTerminal shown, hidden;
    for (TComTerminal *t : {&shown, &hidden})
        t->resize(640, 420);
    shown.show();
    ASSERT_TRUE(shown.isVisible());
    ASSERT_FALSE(hidden.isVisible());
    auto both = [&](const std::function<void(TComTerminal &)> &f) {
        f(shown);
        f(hidden);
    };
    auto expectSame = [&](const char *when) {
        SCOPED_TRACE(when);
        ASSERT_EQ(hidden.ScreenText(), shown.ScreenText());
        for (int row = 0; row < shown.Rows; ++row)
            for (int col = 0; col < shown.Columns; ++col)
                ASSERT_EQ(hidden.CellColor(row, col), shown.CellColor(row, col)) << row << ',' << col;
    };
    // Records as the boards send them, in colour, split anywhere, with and
    // without the line feed added after carriage returns; more than the
    // hidden terminal keeps unparsed and more lines than the scroll-back holds.
    const char *colours[] = {"\x1b[31m", "\x1b[0m", "\x1b[1;33m", "\x1b[42m", "\x1b[7m", "\x1b[m"};
    QByteArray stream;
    for (int i = 0; i < 3000; ++i)
        stream += QByteArray(colours[i % 6]) + "rec " + QByteArray::number(i * 7919 % 100000) + " \xb0\x80\xe4"
            + ((i % 11) ? "\r\n" : "\r") + ((i % 97) ? "" : "\x1b[5;10Hhere\x1b[2K");
    for (qsizetype at = 0, step = 1; at < stream.size(); at += step, step = step % 61 + 7) {
        const QByteArray chunk = stream.mid(at, step);
        both([&](TComTerminal &t) {
            t.AppendLF = (at / 5000) % 2;
            t.RxBuf(chunk.constData(), int(chunk.size()));
        });
        if (at % 20000 < step)
            both([](TComTerminal &t) {
                t.SetTextColor(QColor(10, 200, 30));
                t.WriteStr("\x1b[1mprogram text\r\n");
            });
    }
    expectSame("read while hidden");
    both([](TComTerminal &t) { t.WriteStr("after the read\r\n"); });
    hidden.show();
    expectSame("shown");
    EXPECT_EQ(hidden.verticalScrollBar()->maximum(), shown.verticalScrollBar()->maximum());
    EXPECT_EQ(hidden.verticalScrollBar()->value(), shown.verticalScrollBar()->value());
    EXPECT_EQ(hidden.grab().toImage(), shown.grab().toImage());

    // A mode the received text sets (cursor keys in application mode) holds
    // for the next key, also when the text came while the terminal was hidden.
    hidden.hide();
    platform::TComPort port;
    hidden.SetComPort(&port);
    QByteArray typed;
    hidden.WriteHook = [&](const QByteArray &b) { typed += b; };
    hidden.RxBuf("\x1b[?1h", 5);
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QCoreApplication::sendEvent(&hidden, &up);
    EXPECT_EQ(typed, QByteArray("\x1bOA"));
    hidden.SetComPort(nullptr);
}

} // namespace
