// The wheel over a control it would change: only a focused one turns; over
// any other the area around it scrolls, and the wheel gives no focus.
#include "platform/widgets/WindowRules.h"

#include "../support/WaitUntil.h"
#include "../support/WheelTurns.h"

#include <QComboBox>
#include <QDial>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Each control is judged twice in the same window: first while another field holds the focus,
// where the wheel must scroll the area and leave the control alone, then after a tab has given it
// the focus, where the wheel must change it and leave the area alone.
TEST(WheelRule, OnlyAFocusedControlTurnsAndTheAreaAroundAnyOtherScrolls)
{
    platform::InstallWindowRules();
    struct Case {
        const char *control;
        std::function<QWidget *()> make;
        // Reduces each control to an int so one comparison serves every kind; the decimal spin box
        // is truncated, so 50.0 reads 50 and one step to 51.0 reads 51.
        std::function<int(QWidget *)> value;
    } cases[] = {
        {"spin box",
         [] {
             auto *s = new QSpinBox;
             s->setRange(0, 100);
             // A value in the middle of the range, so a wheel step in either direction changes it.
             s->setValue(50);
             return s;
         },
         [](QWidget *w) { return static_cast<QSpinBox *>(w)->value(); }},
        {"spin box with decimals",
         [] {
             auto *s = new QDoubleSpinBox;
             s->setValue(50);
             return s;
         },
         [](QWidget *w) { return int(static_cast<QDoubleSpinBox *>(w)->value()); }},
        {"combo box",
         [] {
             auto *c = new QComboBox;
             c->addItems({"Disabled", "Ch 1", "Ch 2", "Ch 3"});
             // Index 1 of four, so a step either way lands on 0 or 2 and the value changes.
             c->setCurrentIndex(1);
             return c;
         },
         [](QWidget *w) { return static_cast<QComboBox *>(w)->currentIndex(); }},
        {"editable combo box",
         [] {
             auto *c = new QComboBox;
             c->setEditable(true);
             c->addItems({"10", "20", "30"});
             c->setCurrentIndex(1);
             return c;
         },
         [](QWidget *w) { return static_cast<QComboBox *>(w)->currentIndex(); }},
        {"slider",
         [] {
             auto *s = new QSlider(Qt::Horizontal);
             s->setRange(0, 100);
             s->setValue(50);
             return s;
         },
         [](QWidget *w) { return static_cast<QSlider *>(w)->value(); }},
        {"dial",
         [] {
             auto *d = new QDial;
             d->setRange(0, 359);
             d->setValue(180);
             return d;
         },
         [](QWidget *w) { return static_cast<QDial *>(w)->value(); }},
        {"tab bar",
         [] {
             auto *t = new QTabBar;
             for (const char *tab : {"Interval", "Motortest", "Scope"})
                 t->addTab(tab);
             t->setCurrentIndex(1);
             // StrongFocus has no wheel bit, so the check below that the wheel cannot focus the
             // control holds for the tab bar too.
             t->setFocusPolicy(Qt::StrongFocus);
             return t;
         },
         [](QWidget *w) { return static_cast<QTabBar *>(w)->currentIndex(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.control);
        // The control between two other inputs in a window lower than its contents.
        QScrollArea area;
        auto *contents = new QWidget;
        auto *layout = new QVBoxLayout(contents);
        auto *before = new QSpinBox;
        layout->addWidget(before);
        // With 400 of spacing above and below and an area 200 high, the contents are taller than
        // the window, so the vertical bar can move both ways.
        layout->addSpacing(400);
        QWidget *control = c.make();
        layout->addWidget(control);
        layout->addSpacing(400);
        area.setWidget(contents);
        area.setWidgetResizable(true);
        area.resize(300, 200);
        area.show();
        area.activateWindow();
        ASSERT_TRUE(waitUntil([&] { return area.isActiveWindow(); }));
        // Scrolling down to the control leaves the bar above zero, so a wheel that reaches the
        // area has room to scroll back up.
        area.ensureWidgetVisible(control);
        before->setFocus();
        ASSERT_TRUE(waitUntil([&] { return before->hasFocus(); }));
        // WheelFocus holds every bit of StrongFocus plus a wheel bit; masking with it and
        // comparing shows the control takes no focus from the wheel.
        EXPECT_NE(control->focusPolicy() & Qt::WheelFocus, Qt::WheelFocus);

        QScrollBar *bar = area.verticalScrollBar();
        const int value = c.value(control), scrolled = bar->value();
        ASSERT_GT(scrolled, 0);
        ASSERT_TRUE(TurnWheelOver(control, 1));
        EXPECT_EQ(c.value(control), value);
        // A falling bar value shows the area took the turn instead of the control.
        EXPECT_LT(bar->value(), scrolled);
        EXPECT_TRUE(before->hasFocus());

        // Clicked or tabbed to, it turns and the area stays.
        area.ensureWidgetVisible(control);
        // TabFocusReason gives the focus as a pilot's tab would, which is the case that lets the
        // control turn.
        control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitUntil([&] { return control->hasFocus(); }));
        // Read only after the focus is given, so any scroll that came with the focus is not
        // counted against the area staying put.
        const int atControl = bar->value();
        ASSERT_TRUE(TurnWheelOver(control, 1));
        EXPECT_NE(c.value(control), value);
        EXPECT_EQ(bar->value(), atControl);
    }
}

// The focus a window hands out as it opens, or code sets, is not the pilot's
// choice: a wheel passing over that control leaves it and scrolls the area.
// Clicked, typed into or tabbed to, it turns; and so does the editor the
// pilot opens in a cell of a grid.
TEST(WheelRule, AControlTurnsOnlyWithTheFocusThePilotGaveIt)
{
    platform::InstallWindowRules();
    struct Case {
        const char *focus;
        // turns says whether this way of giving the focus lets the wheel change the value; the
        // check below expects exactly one of value and bar to move.
        std::function<void(QSpinBox *)> give;   // run with the control focused as the window opened
        bool turns;
    } cases[] = {
        {"as the window opened", [](QSpinBox *) {}, false},
        {"set by code", [](QSpinBox *s) { s->setFocus(); }, false},
        {"clicked", [](QSpinBox *s) { QTest::mouseClick(s->findChild<QLineEdit *>(), Qt::LeftButton); }, true},
        {"typed into", [](QSpinBox *s) { QTest::keyClick(s, Qt::Key_Shift); }, true},
        {"tabbed to",
         [](QSpinBox *s) {
             // Focusing the second spin box and then back-tabbing to the first makes the first's
             // focus arrive with a tab reason.
             s->parentWidget()->findChildren<QSpinBox *>().at(1)->setFocus(Qt::TabFocusReason);
             s->setFocus(Qt::BacktabFocusReason);
         },
         true},
        {"clicked, then the window closed and opened again",
         [](QSpinBox *s) {
             QTest::mouseClick(s->findChild<QLineEdit *>(), Qt::LeftButton);
             QWidget *window = s->window();
             window->hide();
             QWidget other;
             other.show();
             other.activateWindow();
             // Waiting until the other window is active makes the later show of the area a fresh
             // opening, so the focus from the earlier click does not carry over.
             waitUntil([&] { return other.isActiveWindow(); });
             other.hide();
             window->show();
             window->activateWindow();
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.focus);
        // The window's first field, above its other inputs, in a window lower than them.
        QScrollArea area;
        auto *contents = new QWidget;
        auto *layout = new QVBoxLayout(contents);
        auto *first = new QSpinBox;
        first->setRange(0, 100);
        first->setValue(50);
        layout->addSpacing(100);
        layout->addWidget(first);
        layout->addWidget(new QSpinBox);
        layout->addSpacing(600);
        area.setWidget(contents);
        area.setWidgetResizable(true);
        area.resize(300, 200);
        area.show();
        area.activateWindow();
        // Opening the window hands the focus to its first field; the wait covers both, so every
        // case starts from that focus.
        ASSERT_TRUE(waitUntil([&] { return area.isActiveWindow() && first->hasFocus(); }));
        c.give(first);
        ASSERT_TRUE(waitUntil([&] { return first->hasFocus(); }));
        QScrollBar *bar = area.verticalScrollBar();
        // Puts the view's top one field height above the field, keeping it in sight with the bar
        // above zero; for a y of 111 and a height of 22 the bar goes to 89.
        bar->setValue(first->y() - first->height());
        const int value = first->value(), scrolled = bar->value();
        ASSERT_TRUE(TurnWheelOver(first, 1));
        EXPECT_EQ(first->value() != value, c.turns);
        EXPECT_EQ(bar->value() != scrolled, !c.turns);
        // Whichever way the turn went, the focus stays where it was.
        EXPECT_TRUE(first->hasFocus());
    }

    // A number cell of a grid, its editor opened by the pilot's key.
    QTableWidget grid(3, 2);
    grid.setItem(1, 1, new QTableWidgetItem);
    // An int under EditRole gets a spin box as its editor from Qt's default editor factory.
    grid.item(1, 1)->setData(Qt::EditRole, 50);
    grid.show();
    grid.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return grid.isActiveWindow(); }));
    grid.setCurrentCell(1, 1);
    QTest::keyClick(&grid, Qt::Key_F2);
    QSpinBox *editor = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (editor = grid.viewport()->findChild<QSpinBox *>()) && editor->hasFocus(); }));
    ASSERT_TRUE(TurnWheelOver(editor, 1));
    // 51 is one step up from the 50 stored in the cell.
    EXPECT_EQ(editor->value(), 51);
}
