// The telemetry menu exchange without a window: records, text clean-up,
// editor layout and the state of the fetch.
#include "hub/model/TelemetryMenu.h"

#include "SimTelemetryMenu.h"

#include <gtest/gtest.h>

#include <vector>

using namespace hub;
using boardlink::FramePayload;
using sim::SimTelemetryMenu;

namespace {

// A payload as the receiver hands it over: after the sub-type byte.
struct Payload {
    // Drops the first byte, the sub-type, so bytes holds only what the parsers and the exchange's
    // handlers read.
    explicit Payload(const QByteArray &withSubType)
        : bytes(withSubType.mid(1))
    {
    }
    QByteArray bytes;
    // The view points into bytes, so the Payload must outlive its use; a temporary built inside a
    // call's argument list lives until that call returns.
    operator FramePayload() const
    {
        return {reinterpret_cast<const std::uint8_t *>(bytes.constData()), int(bytes.size())};
    }
};

// Sub-type 2 followed by one count byte; char(n) keeps only the low eight bits, so a count above
// 255 would wrap.
QByteArray countAnswer(int n) { return QByteArray(1, char(2)) + QByteArray(1, char(n)); }

SimTelemetryMenu::Menu menu(const char *title, std::int16_t min, std::int16_t max, std::uint16_t flags)
{
    SimTelemetryMenu::Menu m;
    m.title = title;
    m.minimum = min;
    m.maximum = max;
    m.flags = flags;
    return m;
}

// Reads exactly 21 bytes from the array, so callers must hand over at least 21; the clean-up test
// pads each field with NULs to that width.
QString clean(const QByteArray &bytes) { return CleanDisplayText(reinterpret_cast<const std::uint8_t *>(bytes.constData()), 21); }

// The exchange with every request, interval and log line recorded.
struct Exchange {
    // Each callback the exchange needs is recorded here: every request it sends, the last timer
    // interval, every log line, and the editor value it reads when it builds a keys request.
    Exchange()
        : x({
              .send = [this](const QByteArray &p) { sent.push_back(p); },
              .setInterval = [this](int ms) { interval = ms; },
              .log = [this](const QString &l) { log << l; },
              .editorValue = [this] { return editorValue; },
          })
    {
    }
    // Answers one count and then one description per index, each with bounds -10..10 and flags
    // 0x08, without Start ever being called.
    void describe(int count)
    {
        x.HandleMenuCount(Payload(countAnswer(count)));
        for (int i = 0; i < count; ++i)
            x.HandleMenuInfo(Payload(SimTelemetryMenu::InfoRecord(std::uint8_t(i), menu("M", -10, 10, 0x08))));
    }
    TelemetryMenuExchange x;
    std::vector<QByteArray> sent;
    int interval = 0;
    int editorValue = 0;
    QStringList log;
};

} // namespace

TEST(TelemetryMenuRecords, RequestsAsTheBoardReadsThem)
{
    EXPECT_EQ(MenuCountRequest(), QByteArray::fromHex("02"));
    EXPECT_EQ(MenuInfoRequest(7), QByteArray::fromHex("0007"));
    // Worked: 01 for keys, 03 the menu, -5 as fbff with the low byte first, then the key bits 84.
    EXPECT_EQ(MenuKeysRequest(3, std::uint16_t(-5), 0x84), QByteArray::fromHex("0103fbff84"));
}

TEST(TelemetryMenuRecords, DescriptionFieldsAndTrimming)
{
    // The expectation below shows the leading blanks, the trailing blank and the trailing 0x02
    // removed, while the 0x01 inside the title is kept.
    SimTelemetryMenu::Menu m = menu("  Camera\x01 tilt \x02", -300, 2000, 0x11);
    m.defaultValue = -7;
    m.decimals = 2;
    // The explicit length keeps the NUL and the bytes after it in the field; Parse ends the label
    // at the NUL.
    m.label = QByteArray("Tilt\0garbage", 12);
    // Keys are trimmed of blanks, an empty key stays empty, the byte 0xB0 reads as the degree
    // sign, and a six-character key is kept whole.
    m.keys = {"Up", " Down ", "", "Deg\xB0", "123456"};
    const auto info = TelemetryMenuInfo::Parse(Payload(SimTelemetryMenu::InfoRecord(42, m)));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->Index, 42);
    EXPECT_EQ(info->Title, QString("Camera\x01 tilt"));
    EXPECT_EQ(info->Minimum, -300);
    EXPECT_EQ(info->Maximum, 2000);
    EXPECT_EQ(info->Default, -7);
    EXPECT_EQ(info->Decimals, 2);
    EXPECT_EQ(info->Label, "Tilt");
    EXPECT_EQ(info->Keys[0], "Up");
    EXPECT_EQ(info->Keys[1], "Down");
    EXPECT_EQ(info->Keys[2], "");
    EXPECT_EQ(info->Keys[3], QString::fromUtf8("Deg°"));
    EXPECT_EQ(info->Keys[4], "123456");
    EXPECT_EQ(info->Flags, 0x11);

    // A record cut short is not read.
    Payload shortOne(SimTelemetryMenu::InfoRecord(1, m).left(78));
    // shortOne carries 78 bytes with the sub-type, so 77 reach Parse, which rejects the record
    // instead of reading past its end.
    EXPECT_FALSE(TelemetryMenuInfo::Parse(shortOne));
}

TEST(TelemetryMenuRecords, PageValueIsSignedLikeTheBounds)
{
    SimTelemetryMenu::Menu m;
    m.lines = {"one", "two", "three", "four", "five"};
    // -5 must come back as -5 and not as 65531: the page value is read as signed, as the
    // description's bounds are.
    m.value = -5;
    const auto page = TelemetryMenuPage::Parse(Payload(SimTelemetryMenu::PageRecord(4, m)));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->Index, 4);
    EXPECT_EQ(page->Value, -5);
    // Page lines keep their full 21 columns: "three" plus 16 blanks.
    EXPECT_EQ(page->Lines[2], "three" + QString(16, ' '));
    // A page cut to 108 bytes with its sub-type is too short and yields nothing.
    EXPECT_FALSE(TelemetryMenuPage::Parse(Payload(SimTelemetryMenu::PageRecord(4, m).left(108))));
}

TEST(TelemetryMenuRecords, DisplayLineCleanUp)
{
    struct Case {
        QByteArray bytes;
        QString shown;
    } cases[] = {
        {"Speed 100%", "Speed 100%"},      // the matrix shows a "%" as it is
        {"A\tB\xB0" "C", "A B C"},          // tab and 0xB0 become blanks
        {QByteArray("AB\0CD", 5), "AB"},
        {"123456789012345678901234", "123456789012345678901"},
        {"\x7F~\x80\x1F", " ~"},
    };
    // Each case is cut to 21 bytes and padded with NULs, the width clean reads; the expected text
    // is padded with blanks, so a byte turned into a blank cannot be told from padding. The
    // literal "A\tB\xB0" "C" is split so that C is not read as a further hex digit of the escape.
    for (const Case &c : cases) {
        QByteArray field = c.bytes.left(21);
        field.append(QByteArray(21 - field.size(), '\0'));
        // The hex dump in the message names the failing case.
        EXPECT_EQ(clean(field), c.shown.leftJustified(21)) << c.bytes.toHex().constData();
    }
}

TEST(TelemetryMenuRecords, EditorLayoutByFlags)
{
    struct Case {
        std::uint32_t flags;
        bool send, track, wheel, spring, field;
    } cases[] = {
        {0x00, false, false, false, false, false},
        {0x01, true, false, false, false, false},
        {0x02, false, true, false, false, false},
        {0x04, false, false, true, false, false},
        {0x08, false, false, false, false, true},
        {0x0A, false, true, false, false, true},
        {0x10, false, false, true, true, false},
        {0x11, true, false, true, true, false},
    };
    // Read from the table: 0x01 shows Send, 0x02 the track bar, 0x04 the wheel, 0x08 the number
    // field instead of the number label, and 0x10 the wheel with spring back; bits combine, as
    // 0x0A and 0x11 show.
    for (const Case &c : cases) {
        TelemetryMenuEntry e;
        e.Flags = c.flags;
        e.Minimum = -10;
        e.Maximum = 35;
        // Only keys 1 and 3 have text, so only those soft keys are shown, whatever the flags.
        e.Keys = {"A", "", "C", "", ""};
        const MenuEditorLayout l = MenuEditorLayout::For(e);
        EXPECT_EQ(l.Send, c.send) << c.flags;
        EXPECT_EQ(l.TrackBar, c.track) << c.flags;
        EXPECT_EQ(l.Wheel, c.wheel) << c.flags;
        EXPECT_EQ(l.SpringBack, c.spring) << c.flags;
        EXPECT_EQ(l.NumberField, c.field) << c.flags;
        EXPECT_EQ(l.NumberLabel, !c.field) << c.flags;
        // The entry has no label, and no label means no editor group for every flag combination.
        EXPECT_FALSE(l.Group) << "no label, no editor group";
        // 4 for the span of 45 from -10 to 35.
        EXPECT_EQ(l.TickFrequency, 4);
        EXPECT_EQ(l.KeyShown, (std::array<bool, 5>{true, false, true, false, false}));
    }
    // Halfway between the bounds with the half dropped: (-10 + 11) / 2 gives 0, (0 + 101) / 2
    // gives 50.
    EXPECT_EQ(SpringBackPosition(-10, 11), 0);
    EXPECT_EQ(SpringBackPosition(0, 101), 50);
}

TEST(TelemetryMenuExchangeTest, FetchThenPollWithTheKeysOfEachRequest)
{
    Exchange e;
    // Start sends the count request at once and sets the fast fetch interval.
    e.x.Start();
    ASSERT_EQ(e.sent.size(), 1u);
    EXPECT_EQ(e.sent.back(), MenuCountRequest());
    EXPECT_EQ(e.interval, kMenuFetchIntervalMs);
    EXPECT_EQ(e.log.value(0), "Requesting Menu info...");

    e.x.HandleMenuCount(Payload(countAnswer(2)));
    EXPECT_EQ(e.log.last(), "Total menus = 2");
    // While fetching, each tick asks for the description numbered by how many answers have
    // arrived, so a lost answer is simply asked for again on the next tick.
    e.x.Tick();
    EXPECT_EQ(e.sent.back(), MenuInfoRequest(0));
    e.x.Tick();   // the answer got lost: asked again
    EXPECT_EQ(e.sent.back(), MenuInfoRequest(0));
    // Answers are counted whatever index they carry.
    e.x.HandleMenuInfo(Payload(SimTelemetryMenu::InfoRecord(1, menu("B", 0, 5, 0))));
    // One answer has arrived, even though it was for index 1, so the tick asks for 1.
    e.x.Tick();
    EXPECT_EQ(e.sent.back(), MenuInfoRequest(1));
    // A key pressed while fetching goes out but does not slow the fetch.
    e.x.PressSoftKey(0);
    // Soft key 1 maps to key bit 0x01, sent for the current menu 0 with the editor value 0.
    EXPECT_EQ(e.sent.back(), MenuKeysRequest(0, 0, 0x01));
    EXPECT_EQ(e.interval, kMenuFetchIntervalMs);
    e.x.HandleMenuInfo(Payload(SimTelemetryMenu::InfoRecord(0, menu("A", -10, 10, 0x11))));
    // Two answers match the count of 2, so the fetch ends; each description was stored under its
    // own index.
    EXPECT_TRUE(e.x.AllMenusKnown);
    EXPECT_EQ(e.x.TelemetryMenuTable[0].Title, "A");
    EXPECT_EQ(e.x.TelemetryMenuTable[1].Maximum, 5);
    EXPECT_EQ(e.x.TelemetryMenuTable[0].Flags, 0x11u);

    e.editorValue = -3;
    // Once all menus are known, a tick sends a keys request with the editor value taken from the
    // callback and switches to the slower poll interval.
    e.x.Tick();
    EXPECT_EQ(e.sent.back(), MenuKeysRequest(0, std::uint16_t(-3), 0));
    EXPECT_EQ(e.interval, kMenuPollIntervalMs);

    // Soft key 3 and a changed value since the last request.
    e.x.SoftKeyPressed[2] = true;
    // Soft key 3 gives bit 0x04 and a changed value gives 0x80, together 0x84.
    e.x.ValueChanged = true;
    e.x.Tick();
    EXPECT_EQ(e.sent.back(), MenuKeysRequest(0, std::uint16_t(-3), 0x84));
    e.x.Tick();
    // Both the pressed key and the changed value are cleared once sent.
    EXPECT_EQ(e.sent.back(), MenuKeysRequest(0, std::uint16_t(-3), 0x00)) << "reported once";
}

TEST(TelemetryMenuExchangeTest, MenuChoiceStaysWithinTheCount)
{
    Exchange e;
    // describe leaves CurrentMenu at 0, so "<" has nowhere to go.
    e.describe(3);
    e.x.PreviousMenu();
    // Stepping back from 0 stays at 0 but still sends a keys request.
    EXPECT_EQ(e.sent.back(), MenuKeysRequest(0, 0, 0)) << "\"<\" at 0 resends 0";
    e.x.NextMenu();
    e.x.NextMenu();
    EXPECT_EQ(e.sent.back(), MenuKeysRequest(2, 0, 0));
    e.x.NextMenu();
    EXPECT_EQ(e.sent.back(), MenuKeysRequest(2, 0, 0)) << "\">\" at the last resends it";
    EXPECT_EQ(e.x.CurrentMenu, 2);
    // A new count starts the fetch again from menu 0.
    e.x.HandleMenuCount(Payload(countAnswer(1)));
    // A count answer resets the current menu, the received count and the completion flag.
    EXPECT_EQ(e.x.CurrentMenu, 0);
    EXPECT_FALSE(e.x.AllMenusKnown);
    EXPECT_EQ(e.x.MenuInfosReceived, 0);
}

TEST(TelemetryMenuExchangeTest, LostCountIsAskedForAgain)
{
    Exchange e;
    // A tick before Start sends nothing.
    e.x.Tick();
    EXPECT_TRUE(e.sent.empty()) << "nothing before the dialogue started";
    e.x.Start();
    e.x.Tick();
    e.x.Tick();
    ASSERT_EQ(e.sent.size(), 3u);
    for (const QByteArray &p : e.sent)
        EXPECT_EQ(p, MenuCountRequest());
    // The log line is written once, although the count request goes out three times.
    EXPECT_EQ(e.log.count("Requesting Menu info..."), 1);
    e.x.HandleMenuCount(Payload(countAnswer(1)));
    e.x.Tick();
    EXPECT_EQ(e.sent.back(), MenuInfoRequest(0));
}

TEST(TelemetryMenuExchangeTest, NoMenusSendsNoKeys)
{
    Exchange e;
    e.x.Start();
    // With zero menus the fetch never completes, so keys and menu moves send nothing.
    e.x.HandleMenuCount(Payload(countAnswer(0)));
    const std::size_t before = e.sent.size();
    e.x.PressSoftKey(1);
    e.x.NextMenu();
    EXPECT_EQ(e.sent.size(), before);
    e.x.Tick();
    EXPECT_EQ(e.sent.back(), MenuInfoRequest(0)) << "description 0 is asked for on every tick";
}

TEST(TelemetryMenuExchangeTest, IndexesOutsideTheTable)
{
    Exchange e;
    e.x.Start();
    e.x.HandleMenuCount(Payload(countAnswer(2)));
    // Index 120 lies outside the table: the answer is counted and logged but not stored.
    e.x.HandleMenuInfo(Payload(SimTelemetryMenu::InfoRecord(120, menu("Far away", -1, 1, 0x08))));
    EXPECT_EQ(e.x.MenuInfosReceived, 1) << "still counted: the fetch ends";
    for (const TelemetryMenuEntry &entry : e.x.TelemetryMenuTable)
        EXPECT_TRUE(entry.Title.isEmpty());
    EXPECT_TRUE(e.log.join('\n').contains("Menu 120: Far away"));
    e.x.HandleMenuInfo(Payload(SimTelemetryMenu::InfoRecord(98, menu("Last", -1, 1, 0x08))));
    // Index 98 is stored, and two answers against a count of 2 end the fetch.
    EXPECT_EQ(e.x.TelemetryMenuTable[98].Title, "Last");
    EXPECT_TRUE(e.x.AllMenusKnown);

    SimTelemetryMenu::Menu m;
    m.lines[0] = "far";
    // A page for 120 still yields a result marked as a new menu, whose entry has an empty title
    // and label, while Entry(120) gives null; ShownMenu follows the page.
    const auto far = e.x.HandleMenuDisplay(Payload(SimTelemetryMenu::PageRecord(120, m)));
    ASSERT_TRUE(far);
    EXPECT_TRUE(far->NewMenu);
    EXPECT_TRUE(far->Entry->Title.isEmpty());
    EXPECT_TRUE(far->Entry->Label.isEmpty());
    EXPECT_EQ(e.x.Entry(120), nullptr);
    EXPECT_EQ(e.x.ShownMenu, 120);
    // A second page for the same index is not a new menu.
    const auto again = e.x.HandleMenuDisplay(Payload(SimTelemetryMenu::PageRecord(120, m)));
    EXPECT_FALSE(again->NewMenu);
}
