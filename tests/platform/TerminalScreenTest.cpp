// The terminal screen against received bytes that the emulation below it
// (libvterm) does not survive on its own: each case must end, and the screen
// must show what a VT100/ANSI terminal shows.
#include "platform/TerminalScreen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <vector>

namespace {

using platform::TerminalScreen;

struct Case {
    const char *name;
    std::vector<QByteArray> pieces;   // one Receive each
    QString screenText;               // what shows afterwards
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

QByteArray repeated(char c, int n) { return QByteArray(n, c); }

const Case kCases[] = {
    // REP (repeat the preceding character) with none printed yet.
    {"RepeatFirst", {"\x1b[b"}, ""},
    {"RepeatManyFirst", {"\x1b[999b"}, ""},
    {"RepeatWithTwoParameters", {"\x1b[5;999b"}, ""},
    {"RepeatAfterLineEnd", {"\r\n\x1b[2b"}, ""},
    {"RepeatAfterColour", {"\x1b[31m\x1b[b"}, ""},
    {"RepeatAfterClear", {"\x1b[2J\x1b[H\x1b[b"}, ""},
    {"RepeatDroppedTextStaysInPlace", {"\x1b[3bok"}, "ok"},
    {"RepeatSplitOverPieces", {"\x1b[", "2", "b", "ab\x1b[", "3b"}, "abbbb"},
    // With a character before it, REP repeats it up to the line's end.
    {"RepeatAfterCharacter", {"x\x1b[999b"}, QString(80, u'x')},
    {"RepeatAfterReset", {"x\x1b" "c\x1b[2b"}, "xx"},
    // The five unused Windows-1252 codes are C1 controls, not printable.
    {"ControlCodesThenErase", {"\x81\x81\x1b[K"}, QString(2, QChar(0xFFFD))},
    {"ControlCodesThenEraseScreen", {"\x8d\x8f\x1b[J"}, QString(2, QChar(0xFFFD))},
    {"ControlCodesThenEraseCharacters", {"\x90\x9d\x1b[3X"}, QString(2, QChar(0xFFFD))},
    {"ControlCodeRepeated", {"\x81\x1b[3b"}, QString(4, QChar(0xFFFD))},
    // Parameters: more than the parser holds, and counts past any screen.
    {"ManyParameters", {"\x1b[" + repeated(';', 3000) + "mok"}, "ok"},
    {"ManyParametersThenCount", {"x\x1b[" + repeated(';', 20) + "1b"}, "xx"},
    {"ManyParametersOverPieces", {"\x1b[1", repeated(';', 40), "m", "ok"}, "ok"},
    {"HugeCount", {"\x1b[99999999999999999999Cx"}, QString(79, u' ') + u'x'},
    {"HugeInsert", {"abc\x1b[2D\x1b[2147483647@"}, "a"},
    {"HugeDelete", {"abc\x1b[2D\x1b[2147483647P"}, "a"},
    {"HugeErase", {"abc\x1b[2D\x1b[2147483647X"}, "a"},
    {"HugeLineInsert", {"ab\r\ncd\x1b[2147483647L"}, "ab"},
    {"HugeLineDelete", {"ab\r\ncd\r\nef\x1b[A\x1b[2147483647M"}, "ab"},
    {"HugeScrollUp", {"ab\x1b[2147483647S"}, ""},
    {"HugeScrollDown", {"ab\x1b[2147483647T"}, ""},
};

// Runs the pieces through the screen; a Receive that does not end within a
// deadline generous for a busy machine stops the whole test program, since a
// thread cannot be stopped from outside.
void receiveOrAbort(TerminalScreen &screen, const char *name, const std::vector<QByteArray> &pieces)
{
    auto done = std::async(std::launch::async, [&] {
        for (const QByteArray &piece : pieces)
            screen.Receive(piece);
    });
    if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        std::fprintf(stderr, "TerminalScreen case %s: Receive did not end within 20 s\n", name);
        std::fflush(stderr);
        std::abort();
    }
}

class TerminalScreenInput : public testing::TestWithParam<Case> {};

TEST_P(TerminalScreenInput, EndsAndShowsTheText)
{
    const Case &c = GetParam();
    TerminalScreen screen(25, 80);
    receiveOrAbort(screen, c.name, c.pieces);
    EXPECT_EQ(screen.ScreenText().toStdString(), c.screenText.toStdString());
    // Text received afterwards lands where it should.
    screen.Receive("\x1b[H\x1b[2Jafter");
    EXPECT_EQ(screen.RowText(0).toStdString(), "after");
}

INSTANTIATE_TEST_SUITE_P(Bytes, TerminalScreenInput, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

// A double-width line has half the columns; on a screen one column wide that
// leaves none for the cursor.
TEST(TerminalScreen, KeepsAColumnForTheCursorOnADoubleWidthLine)
{
    TerminalScreen screen(25, 1);
    receiveOrAbort(screen, "DoubleWidthOnOneColumn", {"x\x1b#6\x1b[5C\x1b[K\x1b[X"});
    EXPECT_EQ(screen.Columns(), 2);
    EXPECT_EQ(screen.ScreenText().toStdString(), "");
    screen.SetSize(25, 80);
    screen.Receive("x\x1b#6");
    screen.SetSize(3, 1);
    receiveOrAbort(screen, "DoubleWidthThenOneColumn", {"\x1b[5C\x1b[K\x1b[J"});
    EXPECT_EQ(screen.Columns(), 2);
}

// Fewer rows push the lines down to the last written one into the kept
// lines; a cursor above them stays on the screen's first row.
TEST(TerminalScreen, KeepsTheCursorOnTheScreenWithFewerRows)
{
    TerminalScreen screen(25, 80);
    screen.Receive("\x1b[25;1Hbottom\x1b[H");
    screen.SetSize(10, 80);
    receiveOrAbort(screen, "TextAfterFewerRows", {"top\x1b[K"});
    EXPECT_EQ(screen.RowText(0).toStdString(), "top");
    EXPECT_EQ(screen.RowText(9).toStdString(), "bottom");
    // A sequence under way at the resize is given up; what follows shows.
    screen.Receive("\x1b[H\x1b[2");
    screen.SetSize(5, 80);
    screen.Receive("Jnext");
    EXPECT_EQ(screen.RowText(0).toStdString(), "Jnext");
    // A cursor saved further down comes back on the screen.
    screen.Receive("\x1b[2J\x1b[5;1H\x1b" "7");
    screen.SetSize(3, 80);
    receiveOrAbort(screen, "RestoreAfterFewerRows", {"\x1b[H\x1b" "8x"});
    EXPECT_EQ(screen.RowText(2).toStdString(), "x");
}

// Scroll margins set for the larger screen go back to the whole screen.
TEST(TerminalScreen, KeepsScrollMarginsOnTheScreenWhenResized)
{
    TerminalScreen screen(25, 80);
    screen.Receive("\x1b[20;25r");
    screen.SetSize(10, 80);
    receiveOrAbort(screen, "ScrollAfterFewerRows", {"\x1b[5;1Hab\x1b[S\x1b[L\x1b[M\x1b[T"});
    screen.Receive("\x1b[Hx\x1b[10;1Hy\r\nz");
    EXPECT_EQ(screen.RowText(8).toStdString(), "y");
    EXPECT_EQ(screen.RowText(9).toStdString(), "z");

    screen.Receive("\x1b[?69h\x1b[50;80s");
    screen.SetSize(10, 20);
    receiveOrAbort(screen, "InsertAfterFewerColumns", {"\x1b[H\x1b[5@\x1b[5P\x1b[5'}\x1b[5'~"});
    screen.Receive("\x1b[Hx");
    EXPECT_EQ(screen.RowText(0).toStdString(), "x");
}

} // namespace
