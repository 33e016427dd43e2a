// The board debug console: debug frames '0' through the link's receiver into
// the console, coloured and named by their board.
#include "HubFixture.h"

#include "hub/windows/UDebugOutput.h"
#include "platform/widgets/ComTerminal.h"

#include "SimFrameCodec.h"

#include <QPushButton>
#include <QScreen>

namespace {

// Colours the console is expected to use: white by default, plus yellow, light red and lime.
const QColor kWhite(255, 255, 255), kYellow(255, 255, 0), kLightRed(255, 80, 80), kLime(0, 255, 0);

// Attaches a debug console to the fixture's link, so frames given to the link's receiver reach it.
class Console : public HubFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HubFixture::SetUp());
        console = std::make_unique<TFDebugOutput>();
        console->AttachLink(link.get());
    }
    void TearDown() override
    {
        console.reset();
        HubFixture::TearDown();
    }
    // A frame '0' as a board sends it, through the link's receiver.
    void receive(std::uint8_t address, const QByteArray &payload)
    {
        const QByteArray frame = sim::EncodeFrame('0', address, payload);
        // The receiver is handed the encoded frame without its first byte and its last three.
        link->ComDataPacket1Packet(frame.mid(1, frame.size() - 4));
    }
    // Record layout: one flags byte, the text, then a closing zero byte.
    void receive(std::uint8_t address, std::uint8_t flags, const QByteArray &text)
    {
        receive(address, QByteArray(1, char(flags)) + text + QByteArray(1, '\0'));
    }
    QString row(int r) const { return console->Console->RowText(r); }
    std::unique_ptr<TFDebugOutput> console;
};

TEST_F(Console, NamesAndColoursEachRecordAsItsBoardAsks)
{
    console->show();
    struct Case {
        std::uint8_t address, flags;
        QByteArray text;
        QString shown;
        QColor color;
    };
    const Case cases[] = {
        {4, 0x03, "abc", "RIVOR: abc", kLightRed},
        {2, 0x06, "yellow wins", "WB: yellow wins", kYellow},
        {1, 0x08, "lime", "HB: lime", kLime},
        {3, 0x0A, "red over lime", "NorthBoard: red over lime", kLightRed},
        {5, 0x0C, "yellow over lime", "SB: yellow over lime", kYellow},
        {9, 0x00, "t", "???: t", kWhite},
        {0, 0xF1, "upper bits unread", "???: upper bits unread", kWhite},
        {6, 0x00, "\xB0" "C \x80", "???: \u00B0C \u20AC", kWhite},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        // Clearing first puts each case's record on row 0.
        console->BClear->click();
        receive(c.address, c.flags, c.text);
        EXPECT_EQ(row(0), c.shown);
        EXPECT_EQ(console->Console->CellColor(0, 0), c.color);
        // Checking both the first and the last cell shows that the prefix and the text share one
        // colour.
        EXPECT_EQ(console->Console->CellColor(0, int(c.shown.size()) - 1), c.color);
        // Bit 0 keeps the line open; the next record follows on it, in white.
        receive(1, 0x00, "next");
        // For an open line, "HB: next" continues row 0 at column shown.size(); its flags are 0, so
        // it is white.
        const bool open = c.flags & 0x01;
        EXPECT_EQ(row(0), open ? c.shown + "HB: next" : c.shown);
        EXPECT_EQ(row(1), open ? QString() : QString("HB: next"));
        EXPECT_EQ(console->Console->CellColor(open ? 0 : 1, open ? int(c.shown.size()) : 0), kWhite);
    }
}

// The first record has no closing zero and bit 0 set, so "HB: cd" follows on row 0; "ef" after the
// zero is dropped.
TEST_F(Console, TextEndsAtTheFirstZeroOrTheEndOfThePayload)
{
    console->show();
    // Flags and two characters fill one group of three bytes exactly.
    receive(1, QByteArray("\x01" "ab", 3));
    receive(1, QByteArray("\x00" "cd\0ef", 6));
    EXPECT_EQ(row(0), "HB: abHB: cd");
}

TEST_F(Console, PausedRecordsAreLost)
{
    console->show();
    console->BPause->setChecked(true);
    // A record that arrives while paused is discarded, not held back, so only "after" appears
    // later.
    receive(2, 0x00, "while paused");
    console->BPause->setChecked(false);
    receive(2, 0x00, "after");
    EXPECT_EQ(console->Console->ScreenText(), "WB: after");
}

// The test expects a debug record that arrives while the console is hidden to call
// ShowDebugConsole, which is wired here to show it.
TEST_F(Console, ADebugFrameOpensTheHiddenConsole)
{
    makeHub();
    // As the program wires the console's show.
    hub::Needs().ShowDebugConsole = [this] { console->show(); };
    ASSERT_FALSE(console->isVisible());
    receive(2, 0x00, "hello");
    EXPECT_TRUE(console->isVisible());
    EXPECT_EQ(row(0), "WB: hello");
}

TEST_F(Console, WithoutX11NoHotKeyAndScrollLockReadsOff)
{
    // The test expects no hot key to be registered.
    EXPECT_FALSE(console->HotKeyRegistered);
    EXPECT_EQ(console->BClear->text(), "Clear");
    console->BPause->setChecked(true);
    console->move(200, 150);
    // The first show sets BPause from the Scroll Lock state, read as off here, and moves the
    // window to the top-left of the screen's available area.
    console->show();
    EXPECT_FALSE(console->BPause->isChecked());   // the first show reads the lock state
    EXPECT_EQ(console->pos(), console->screen()->availableGeometry().topLeft());
    // Only the first show does so.
    console->hide();
    console->BPause->setChecked(true);
    console->move(100, 100);
    console->show();
    EXPECT_TRUE(console->BPause->isChecked());
    EXPECT_EQ(console->pos(), QPoint(100, 100));
}

// The console is expected as a 50 by 50 grid in a 383×782 window titled "Debug", with a checkable
// "SCROLL LOCK" pause button.
TEST_F(Console, HasTheDesignedGridAndSize)
{
    EXPECT_EQ(console->windowTitle(), "Debug");
    EXPECT_EQ(console->Console->Rows, 50);
    EXPECT_EQ(console->Console->Columns, 50);
    EXPECT_EQ(console->size(), QSize(383, 782));
    EXPECT_TRUE(console->BPause->isCheckable());
    EXPECT_EQ(console->BPause->text(), "SCROLL LOCK");
}

} // namespace
