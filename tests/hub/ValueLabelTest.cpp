// The hub's value labels draw numbers from glyphs kept from their font: the
// picture must be QLabel's for every value a record can carry.
#include "../support/WaitUntil.h"
#include "hub/windows/ValueLabel.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace {

// Set up as the hub makes its value labels.
void setUp(QLabel &l, const QFont &font, const QColor &color)
{
    // Font, right alignment, text colour and a fixed size together make both labels lay out the
    // same, so their pictures can be compared pixel by pixel.
    l.setFont(font);
    l.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette pal = l.palette();
    pal.setColor(QPalette::WindowText, color);
    l.setPalette(pal);
    // 95 pixels wide, and two pixels taller than the font's line height.
    l.setFixedSize(95, QFontMetrics(font).height() + 2);
}

QFont hubFont()
{
    // The TypeWriter hint steers font matching to a monospace face where Courier New is absent, so
    // the test runs with whatever fonts the machine has.
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::TypeWriter);
    mono.setBold(true);
    return mono;
}

class Pictures {
public:
    // Holds references, so both labels must outlive the Pictures object.
    Pictures(QLabel &a, QLabel &b) : m_a(a), m_b(b) {}
    // Both labels with the text, on the black of the hub's panel.
    bool Same(const QString &text)
    {
        m_a.setText(text);
        m_b.setText(text);
        // draw returns a reference to each label's own image, so two distinct pictures are
        // compared, never one picture with itself.
        return draw(m_a, m_imageA) == draw(m_b, m_imageB);
    }

private:
    static const QImage &draw(QLabel &l, QImage &image)
    {
        // The image is reused across calls and only reallocated when the label's size changes.
        if (image.size() != l.size())
            image = QImage(l.size(), QImage::Format_RGB32);
        // Black first: with empty render flags the widget's background is not drawn, so only what
        // the label paints itself lands on the black.
        image.fill(Qt::black);
        l.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        return image;
    }
    QLabel &m_a, &m_b;
    QImage m_imageA, m_imageB;
};

TEST(ValueLabel, EveryRecordValueLooksAsOnAPlainLabel)
{
    QLabel plain;
    // Made with an empty text, like the plain label.
    hub::ValueLabel fast(QString{});
    for (QLabel *l : {static_cast<QLabel *>(&plain), static_cast<QLabel *>(&fast)})
        setUp(*l, hubFont(), QColor(255, 128, 0));
    Pictures pictures(plain, fast);
    ASSERT_TRUE(pictures.Same(QStringLiteral("??")));
    // Every value a signed 16-bit field can carry, 65536 in all; ASSERT stops at the first
    // mismatch, and the message names the value.
    for (int v = INT16_MIN; v <= INT16_MAX; ++v)
        ASSERT_TRUE(pictures.Same(QString::number(v))) << v;
}

TEST(ValueLabel, TheReceiveIndicatorLooksAsOnAPlainLabel)
{
    // The hub's receive indicator: the window's font, left-aligned, filled.
    QLabel plain;
    // The third argument lists the indicator's characters; the loop below also draws "x", which is
    // not among them.
    hub::ValueLabel fast(QString(), nullptr, QStringLiteral("|/-\\?"));
    for (QLabel *l : {static_cast<QLabel *>(&plain), static_cast<QLabel *>(&fast)}) {
        // The indicator fills its own background, and both labels must look alike with it.
        l->setFixedSize(24, 20);
        l->setAutoFillBackground(true);
    }
    Pictures pictures(plain, fast);
    for (const char *text : {"?", "|", "/", "-", "\\", "x"})
        EXPECT_TRUE(pictures.Same(QString::fromLatin1(text))) << text;
}

TEST(ValueLabel, OtherTextsFontsAndSettingsAsOnAPlainLabel)
{
    QLabel plain;
    hub::ValueLabel fast(QString{});
    Pictures pictures(plain, fast);
    // One settings change per row; each is applied to both labels after they are reset to the
    // hub's set-up.
    const std::function<void(QLabel &)> changes[] = {
        [](QLabel &) {},
        [](QLabel &l) { QFont f = l.font(); f.setPointSize(14); l.setFont(f); },
        [](QLabel &l) { l.setFont(QFont(QStringLiteral("DejaVu Sans"), 11)); },
        [](QLabel &l) { l.setAlignment(Qt::AlignLeft | Qt::AlignTop); },
        [](QLabel &l) { l.setAlignment(Qt::AlignHCenter | Qt::AlignVCenter); },
        [](QLabel &l) { l.setAlignment(Qt::AlignLeft | Qt::AlignVCenter); },
        [](QLabel &l) { l.setIndent(7); },
        [](QLabel &l) { l.setEnabled(false); },
        [](QLabel &l) { l.setFixedSize(30, 8); },   // clipped
    };
    int row = 0;
    for (const auto &change : changes) {
        // Failures name the row of the change that was applied.
        SCOPED_TRACE(row++);
        for (QLabel *l : {static_cast<QLabel *>(&plain), static_cast<QLabel *>(&fast)}) {
            setUp(*l, hubFont(), QColor(128, 128, 192));
            // setUp does not undo a previous row's disabled state or indent, so both are reset
            // here.
            l->setEnabled(true);
            l->setIndent(-1);
            change(*l);
        }
        // Besides numbers: a decimal point, letters, a repeated sign, a blank inside, and the
        // empty text.
        for (const char *text : {"-32768", "0", "12345", "1.5", "abc", "--", "7 7", ""})
            EXPECT_TRUE(pictures.Same(QString::fromLatin1(text))) << text;
    }
}

// Labels that show the text they were made with, before any label alike has
// taken the glyphs of its characters, draw it from one layout they share; the
// first other value takes the glyphs. Every step looks as a plain QLabel.
TEST(ValueLabel, FirstTextsSharedAndThenValuesLookAsOnAPlainLabel)
{
    struct Case {
        const char *what;
        const char *first;
        std::function<void(QLabel &)> change;
    };
    const Case cases[] = {
        {"the hub's values", "??", [](QLabel &) {}},
        {"a number", "-32768", [](QLabel &) {}},
        {"other characters", "a?b", [](QLabel &) {}},
        {"centred", "??", [](QLabel &l) { l.setAlignment(Qt::AlignCenter); }},
        {"left, larger", "7?", [](QLabel &l) { l.setAlignment(Qt::AlignLeft | Qt::AlignVCenter); QFont f = l.font(); f.setPointSize(15); l.setFont(f); }},
        {"clipped", "-12345", [](QLabel &l) { l.setFixedSize(30, 9); }},
        {"filled", "?", [](QLabel &l) { l.setAutoFillBackground(true); }},
    };
    const QString characters = QStringLiteral("0123456789-?");
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Characters in an order of their own: no label has taken them yet.
        ++n;
        // The characters rotated by the case number: n = 1 gives "123456789-?0", n = 2 gives
        // "23456789-?01", so each case uses a character string of its own that no earlier label
        // has taken.
        const QString mine = characters.mid(n) + characters.left(n);
        const QString first = QString::fromLatin1(c.first);
        QLabel plain(first);
        // Two labels alike, with the same first text and the same characters, so they may share
        // one layout for it.
        hub::ValueLabel a(first, nullptr, mine), b(first, nullptr, mine);
        for (QLabel *l : {static_cast<QLabel *>(&plain), static_cast<QLabel *>(&a), static_cast<QLabel *>(&b)}) {
            setUp(*l, hubFont(), QColor(200, 100, 0));
            c.change(*l);
        }
        QImage expected, got;
        // A fresh image for each draw, since the size differs from case to case.
        auto draw = [](QLabel &l, QImage &image) {
            image = QImage(l.size(), QImage::Format_RGB32);
            image.fill(Qt::black);
            l.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
            return image;
        };
        auto same = [&](QLabel &l) { return draw(plain, expected) == draw(l, got); };
        EXPECT_TRUE(same(a));
        EXPECT_TRUE(same(b));
        // The last text is the first text again, so b matches plain once more in the last round.
        for (const char *text : {"123", "-4", c.first}) {
            SCOPED_TRACE(text);
            plain.setText(QString::fromLatin1(text));
            a.SetValue(QString::fromLatin1(text));
            EXPECT_TRUE(same(a));
            // b never gets a new value, so it matches plain only while plain shows the first text.
            EXPECT_TRUE(same(b) == (plain.text() == first));
        }
    }
}

// New values given with SetValue, which may leave QLabel's own text behind:
// after every step the label looks, measures and reads as a plain QLabel given
// the same texts with setText, whatever its settings meanwhile.
TEST(ValueLabel, ValuesGivenAsTheHubGivesThemLookAndMeasureAsPlainTexts)
{
    struct Step {
        const char *what;
        std::function<void(QLabel &)> change;   // on both labels
        std::vector<const char *> texts;
    };
    const std::vector<Step> steps = {
        {"values", [](QLabel &) {}, {"-1", "-1", "32767", "-32768", "0", "??", "7"}},
        {"other texts", [](QLabel &) {}, {"abc", "12", "<b>1</b>", "1", "", "5", "55555555555555", "5"}},
        {"a text of other characters", [](QLabel &) {}, {"8", "x9"}},
        {"back to the text QLabel kept", [](QLabel &) {}, {"9", "10", "x9", "11"}},
        {"indented", [](QLabel &l) { l.setIndent(3); }, {"9", "10", "8"}},
        {"no indent", [](QLabel &l) { l.setIndent(-1); }, {"11"}},
        {"disabled", [](QLabel &l) { l.setEnabled(false); }, {"12", "13"}},
        {"enabled again", [](QLabel &l) { l.setEnabled(true); }, {"14", "15"}},
        {"another font", [](QLabel &l) { l.setFont(QFont(QStringLiteral("DejaVu Sans"), 11)); }, {"16", "-17"}},
        {"top aligned", [](QLabel &l) { l.setAlignment(Qt::AlignLeft | Qt::AlignTop); }, {"18"}},
        {"centred", [](QLabel &l) { l.setAlignment(Qt::AlignCenter); }, {"19", "200"}},
        {"size free", [](QLabel &l) { l.setMinimumSize(0, 0); l.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX); },
         {"21", "-22222"}},
        {"fixed again", [](QLabel &l) { l.setFixedSize(95, 20); }, {"23", "24"}},
        {"clipped", [](QLabel &l) { l.setFixedSize(20, 8); }, {"25", "-26666", "27"}},
    };
    QLabel plain;
    hub::ValueLabel fast(QStringLiteral("??"));
    plain.setText(QStringLiteral("??"));
    for (QLabel *l : {static_cast<QLabel *>(&plain), static_cast<QLabel *>(&fast)})
        setUp(*l, hubFont(), QColor(0, 255, 255));
    QImage a, b;
    auto draw = [](QLabel &l, QImage &image) {
        image = QImage(l.size(), QImage::Format_RGB32);
        image.fill(Qt::black);
        l.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        // The change comes while QLabel's text lags behind the first value.
        plain.setText(QString::fromUtf8(step.texts.front()));
        // The first text is set before the change, so the change lands while QLabel's own text may
        // still lag behind the value.
        fast.SetValue(QString::fromUtf8(step.texts.front()));
        step.change(plain);
        step.change(fast);
        for (const char *text : step.texts) {
            SCOPED_TRACE(text);
            plain.setText(QString::fromUtf8(text));
            fast.SetValue(QString::fromUtf8(text));
            // Value reads back what setText gave the plain label.
            EXPECT_EQ(fast.Value(), plain.text());
            draw(plain, a);
            draw(fast, b);
            EXPECT_EQ(a, b);
        }
        // Asked for its size, QLabel has caught up.
        EXPECT_EQ(fast.sizeHint(), plain.sizeHint());
        EXPECT_EQ(fast.minimumSizeHint(), plain.minimumSizeHint());
        EXPECT_EQ(fast.text(), plain.text());
    }
}

// Labels alike share one measurement: a label that differs from the one
// measured before in any one thing QLabel measures with still measures as a
// plain QLabel.
TEST(ValueLabel, SizeHintsOfLabelsAlikeAndUnlikeAreQLabels)
{
    struct Change {
        const char *what;
        std::function<void(QLabel &)> change;
    };
    const std::vector<Change> changes = {
        {"as the hub makes them", [](QLabel &) {}},
        {"another text", [](QLabel &l) { l.setText(QStringLiteral("-32768")); }},
        {"a right-to-left text", [](QLabel &l) { l.setText(QString::fromUtf8("\u05d0\u05d1\u05d2 1")); }},
        {"larger font", [](QLabel &l) { QFont f = l.font(); f.setPointSize(20); l.setFont(f); }},
        {"not bold", [](QLabel &l) { QFont f = l.font(); f.setBold(false); l.setFont(f); }},
        {"another family", [](QLabel &l) { QFont f = l.font(); f.setFamily(QStringLiteral("DejaVu Serif")); l.setFont(f); }},
        {"letter spacing", [](QLabel &l) { QFont f = l.font(); f.setLetterSpacing(QFont::AbsoluteSpacing, 3); l.setFont(f); }},
        {"word spacing", [](QLabel &l) { l.setText(QStringLiteral("1 2 3")); QFont f = l.font(); f.setWordSpacing(9); l.setFont(f); }},
        {"small caps", [](QLabel &l) { l.setText(QStringLiteral("abc")); QFont f = l.font(); f.setCapitalization(QFont::SmallCaps); l.setFont(f); }},
        {"top left", [](QLabel &l) { l.setAlignment(Qt::AlignLeft | Qt::AlignTop); }},
        {"indent", [](QLabel &l) { l.setIndent(9); }},
        {"margin", [](QLabel &l) { l.setMargin(4); }},
        {"frame", [](QLabel &l) { l.setFrameStyle(QFrame::Box | QFrame::Plain); l.setLineWidth(3); }},
        {"frame, no indent", [](QLabel &l) { l.setFrameStyle(QFrame::Panel | QFrame::Sunken); }},
        {"contents margins", [](QLabel &l) { l.setContentsMargins(1, 2, 30, 4); }},
        {"another fixed size", [](QLabel &l) { l.setFixedSize(140, 40); }},
        {"minimum width only", [](QLabel &l) { l.setMinimumSize(0, 0); l.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX); l.setMinimumWidth(7); }},
        {"free size", [](QLabel &l) { l.setMinimumSize(0, 0); l.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX); }},
        {"word wrap", [](QLabel &l) { l.setMinimumSize(0, 0); l.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX); l.setText(QStringLiteral("12 345 6789 0 12 345 6789 0 12 345 6789 0")); l.setWordWrap(true); }},
        {"word wrap, narrow", [](QLabel &l) { l.setMinimumSize(0, 0); l.setMaximumSize(60, QWIDGETSIZE_MAX); l.setText(QStringLiteral("12 345 6789 0 12 345 6789 0 12 345 6789 0")); l.setWordWrap(true); }},
        {"right to left", [](QLabel &l) { l.setLayoutDirection(Qt::RightToLeft); l.setAlignment(Qt::AlignLeft | Qt::AlignVCenter); l.setIndent(5); }},
        {"rich text", [](QLabel &l) { l.setText(QStringLiteral("<h1>?\?</h1>")); }},
        {"plain text format", [](QLabel &l) { l.setTextFormat(Qt::PlainText); l.setText(QStringLiteral("<h1>?\?</h1>")); }},
        {"selectable", [](QLabel &l) { l.setTextInteractionFlags(Qt::TextSelectableByMouse); }},
        {"mnemonic with a buddy", [](QLabel &l) { l.setText(QStringLiteral("&Wide &&")); l.setBuddy(l.parentWidget()); }},
        {"style sheet", [](QLabel &l) { l.setStyleSheet(QStringLiteral("padding: 6px; font-size: 30px;")); }},
        {"pixmap", [](QLabel &l) { QPixmap p(33, 44); p.fill(Qt::red); l.setPixmap(p); }},
    };
    // A shared parent gives the labels the same surroundings and provides the buddy for the
    // mnemonic case.
    QWidget parent;
    auto hubLike = [&](QLabel &l) {
        l.setParent(&parent);
        setUp(l, hubFont(), QColor(0, 255, 0));
    };
    for (const Change &c : changes) {
        SCOPED_TRACE(c.what);
        // One label as the hub makes it, measured first; then one changed.
        hub::ValueLabel first(QStringLiteral("??"));
        hubLike(first);
        // The hints are asked only to record that measurement; their results are not used.
        first.sizeHint();
        first.minimumSizeHint();
        QLabel plain(QStringLiteral("??"));
        hub::ValueLabel fast(QStringLiteral("??"));
        for (QLabel *l : {static_cast<QLabel *>(&plain), static_cast<QLabel *>(&fast)}) {
            hubLike(*l);
            c.change(*l);
        }
        // The changed label must not take the measurement of the label measured before.
        EXPECT_EQ(fast.minimumSizeHint(), plain.minimumSizeHint());
        EXPECT_EQ(fast.sizeHint(), plain.sizeHint());
        // And back as the hub makes them.
        plain.setText(QStringLiteral("??"));
        // Back to the hub's text by SetValue, while the settings stay changed.
        fast.SetValue(QStringLiteral("??"));
        EXPECT_EQ(fast.sizeHint(), plain.sizeHint());
        EXPECT_EQ(fast.minimumSizeHint(), plain.minimumSizeHint());
    }
}

// On screen a new value repaints the label, a repeated one does not.
TEST(ValueLabel, ANewValueRepaintsTheLabel)
{
    struct PaintCount : QObject {
        int paints = 0;
        QRect last;
        // Counts paint events and records the area of the last one.
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint) {
                ++paints;
                last = static_cast<QPaintEvent *>(e)->rect();
            }
            // false lets every paint go through to the label.
            return false;
        }
    } count;
    hub::ValueLabel fast(QStringLiteral("??"));
    setUp(fast, hubFont(), QColor(255, 0, 255));
    fast.installEventFilter(&count);
    fast.show();
    // Waits for the first paint after show, so later counts start from a label already on screen.
    ASSERT_TRUE(waitUntil([&] { return count.paints > 0; }));
    // Flushes pending work, so the paint count no longer moves by itself.
    ASSERT_TRUE(waitForQueuedCalls());
    for (const char *text : {"1", "-2", "-2", "30000", "30000", "??"}) {
        SCOPED_TRACE(text);
        // Worked out before SetValue: "-2" and "30000" each repeat the text before them, so they
        // must not repaint.
        const bool changes = fast.Value() != QLatin1String(text);
        const int before = count.paints;
        fast.SetValue(QString::fromLatin1(text));
        EXPECT_TRUE(waitUntil([&] { return count.paints >= before + (changes ? 1 : 0); }));
        // Flushing again gives any extra repaint a chance to arrive, so the exact count below
        // would catch it.
        ASSERT_TRUE(waitForQueuedCalls());   // a second repaint would have been asked for by then
        EXPECT_EQ(count.paints, before + (changes ? 1 : 0));
        // Each repaint covers the label's contents rectangle.
        EXPECT_EQ(count.last, fast.contentsRect());
    }
}

// Opaque labels fill their background themselves: on the hub's black panel
// and in the receive indicator's group box they look as plain labels on their
// parent's background.
TEST(ValueLabel, OpaqueLabelsLookAsPlainLabelsOnTheirParent)
{
    struct Case {
        const char *what;
        std::function<void(QWidget &)> panel;
        std::function<void(QLabel &)> label;
    };
    const Case cases[] = {
        {"hub's value on its black panel",
         [](QWidget &p) { QPalette pal = p.palette(); pal.setColor(QPalette::Window, Qt::black); p.setPalette(pal); p.setAutoFillBackground(true); },
         [](QLabel &l) { setUp(l, hubFont(), QColor(0, 200, 0)); }},
        {"indicator in a plain box", [](QWidget &) {}, [](QLabel &l) { l.setFixedSize(24, 20); }},
        {"own background colour", [](QWidget &p) { p.setAutoFillBackground(true); },
         [](QLabel &l) { QPalette pal = l.palette(); pal.setColor(QPalette::Window, QColor(10, 20, 200)); l.setPalette(pal); l.setFixedSize(60, 20); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QWidget panelA, panelB;
        for (QWidget *p : {&panelA, &panelB}) {
            // Both panels are the same size and get the same set-up.
            p->resize(120, 40);
            c.panel(*p);
        }
        QLabel plain(QStringLiteral("??"), &panelA);
        hub::ValueLabel fast(QStringLiteral("??"), &panelB);
        for (QLabel *l : {static_cast<QLabel *>(&plain), static_cast<QLabel *>(&fast)}) {
            c.label(*l);
            l->move(7, 9);
            // Both labels fill their background, and both sit at the same place on their panels.
            l->setAutoFillBackground(true);
        }
        // Only the fast label declares that it paints every pixel of its area, so it must fill its
        // own background to match the plain label drawn on its panel.
        fast.setAttribute(Qt::WA_OpaquePaintEvent);
        QImage a(panelA.size(), QImage::Format_RGB32), b(panelB.size(), QImage::Format_RGB32);
        for (const char *text : {"??", "-12345", "7", "|", "abc", "", "42"}) {
            SCOPED_TRACE(text);
            plain.setText(QString::fromLatin1(text));
            fast.SetValue(QString::fromLatin1(text));
            // Both images start red and are compared whole, panel and label together.
            a.fill(Qt::red);
            b.fill(Qt::red);
            // Rendering the panel draws the label as its child.
            panelA.render(&a);
            panelB.render(&b);
            EXPECT_EQ(a, b);
        }
    }
}

// A text set the QLabel way after values: it shows, and reads back.
TEST(ValueLabel, QLabelsOwnTextAfterValuesWins)
{
    hub::ValueLabel fast(QStringLiteral("??"));
    QLabel plain;
    for (QLabel *l : {static_cast<QLabel *>(&plain), static_cast<QLabel *>(&fast)})
        setUp(*l, hubFont(), QColor(255, 255, 0));
    Pictures pictures(plain, fast);
    // Two values by SetValue, and then a text by setText through Same.
    fast.SetValue(QStringLiteral("123"));
    fast.SetValue(QStringLiteral("456"));
    EXPECT_TRUE(pictures.Same(QStringLiteral("789")));
    // Value reads back the text set the QLabel way.
    EXPECT_EQ(fast.Value(), QStringLiteral("789"));
    fast.SetValue(QStringLiteral("-5"));
    EXPECT_EQ(fast.Value(), QStringLiteral("-5"));
    // Again after a value: setText's text shows, and Value reads it back.
    EXPECT_TRUE(pictures.Same(QStringLiteral("abc")));
    EXPECT_EQ(fast.Value(), QStringLiteral("abc"));
}

} // namespace
