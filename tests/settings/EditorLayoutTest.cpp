// Every text of the editor and of the motor-controller window whole, at the
// default size and at the smallest the editor allows: each label, button and
// list at least as large as its text needs (pages scroll instead).
#include "EditorOnBoardFixture.h"

#include "settings/windows/USB_Config.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QProgressBar>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionComboBox>

using namespace settingstest;

namespace {

// The size a combo box needs to show `text` whole beside its arrow.
QSize comboNeeds(const QComboBox *c, const QString &text)
{
    QStyleOptionComboBox option;
    option.initFrom(c);
    option.editable = c->isEditable();
    option.currentText = text;
    const QFontMetrics fm = c->fontMetrics();
    return c->style()->sizeFromContents(QStyle::CT_ComboBox, &option,
                                        QSize(fm.boundingRect(text).width(), fm.height()), c);
}

// "name 'text': 80x20 < 95x20" for every visible text smaller than it needs.
QStringList cutTexts(const QWidget *window, const QWidget *root)
{
    QStringList cut;
    auto check = [&](const QWidget *wid, const QString &text, QSize needed) {
        const QSize has = wid->size();
        if (has.width() < needed.width() || has.height() < needed.height())
            cut << QString("%1 '%2': %3x%4 < %5x%6")
                       .arg(wid->objectName(), text)
                       .arg(has.width())
                       .arg(has.height())
                       .arg(needed.width())
                       .arg(needed.height());
    };
    for (const QWidget *wid : root->findChildren<QWidget *>()) {
        if (!wid->isVisibleTo(window))
            continue;
        // Nothing reaches past the right edge of what holds it (a scrolled page
        // does, by its nature).
        const QWidget *parent = wid->parentWidget();
        if (parent && !qobject_cast<const QScrollArea *>(parent->parentWidget())
            && wid->geometry().right() >= parent->width())
            cut << QString("%1 reaches past %2: %3 >= %4")
                       .arg(wid->objectName(), parent->objectName())
                       .arg(wid->geometry().right())
                       .arg(parent->width());
        // No caption lies under a field beside it.
        if (const auto *l = qobject_cast<const QLabel *>(wid); l && parent && !l->text().isEmpty()) {
            for (const QObject *o : parent->children()) {
                const auto *field = qobject_cast<const QWidget *>(o);
                if (field && field != wid && field->isVisibleTo(window)
                    && (qobject_cast<const QLineEdit *>(field) || qobject_cast<const QComboBox *>(field)
                        || qobject_cast<const QAbstractSpinBox *>(field))
                    && field->geometry().intersects(l->geometry()))
                    cut << QString("%1 '%2' under %3").arg(l->objectName(), l->text(), field->objectName());
            }
        }
        if (const auto *l = qobject_cast<const QLabel *>(wid)) {
            // A wrapped note needs the height of its lines at its width.
            if (!l->text().isEmpty())
                check(l, l->text(), l->wordWrap() ? QSize(0, l->heightForWidth(l->width())) : l->sizeHint());
        } else if (const auto *b = qobject_cast<const QAbstractButton *>(wid)) {
            if (!b->text().isEmpty())
                check(b, b->text(), b->sizeHint());
        } else if (const auto *c = qobject_cast<const QComboBox *>(wid)) {
            // Every choice whole when chosen, not only the one shown now (its ink,
            // as the box measures it).
            for (int i = 0; i < c->count(); ++i)
                check(c, c->itemText(i), comboNeeds(c, c->itemText(i)));
            check(c, c->currentText(), comboNeeds(c, c->currentText()));
        } else if (const auto *s = qobject_cast<const QAbstractSpinBox *>(wid)) {
            // The widest value of its range, and its digits' height.
            check(s, s->text(), s->minimumSizeHint());
        } else if (const auto *g = qobject_cast<const QGroupBox *>(wid)) {
            if (!g->title().trimmed().isEmpty())
                check(g, g->title(), QSize(g->minimumSizeHint().width(), 0));
        }
    }
    return cut;
}

// Runs the layouts and repaints the last change asked for, and those they ask for.
void runPostedEvents()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::sendPostedEvents();
}

class EditorLayout : public EditorOnBoard {};

TEST_F(EditorLayout, EveryTextIsWholeOnEveryPageAtTheDefaultAndTheSmallestSize)
{
    // Altitude control and GPS on: their panels show.
    settings::ParamSet set = boardSet(3);
    set[14] = 0x29;
    ASSERT_TRUE(openWithBoard(set, mixerRecord("Quad X", {{64, 0, -64, 64}})));
    w->CBExpertView->setChecked(true);
    // As it opens, with a set and the expert's fields shown, no page
    // scrolls sideways where the screen has room for it.
    runPostedEvents();
    const QSize screenRoom = w->screen()->availableGeometry().size();
    for (int row = 0; row < w->LBTabs->count(); ++row) {
        w->LBTabs->setCurrentRow(row);
        runPostedEvents();
        const auto *scroll = qobject_cast<const QScrollArea *>(w->PageControl1->currentWidget());
        ASSERT_NE(scroll, nullptr);
        if (w->frameGeometry().width() < screenRoom.width()) {
            EXPECT_LE(scroll->widget()->minimumSizeHint().width(), scroll->viewport()->width())
                << w->LBTabs->item(row)->text().toStdString();
        }
    }
    // The poti strip with its longest texts: serial channel 12, value 254.
    for (int n = 5; n <= 12; ++n)
        platform::SetComboIndex(field(QString("CBChannel%1").arg(n)), 28);
    std::array<int, 28> values{};
    values.fill(127);
    QByteArray channels(2, '\0');
    for (int v : values)
        channels.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
    sim->Send('P', 1, channels);
    ASSERT_TRUE(waitUntil([this] { return w->LPoti_Bar[7]->text().endsWith("=254"); }));

    const QSize defaultSize = w->size();
    // The classic size, or as large as the pages need in the window's font.
    EXPECT_GE(defaultSize.width(), 913);
    EXPECT_GE(defaultSize.height(), 768);
    for (const QSize size : {defaultSize, w->minimumSize()}) {
        SCOPED_TRACE(QString("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        w->resize(size);
        runPostedEvents();
        ASSERT_EQ(w->size(), size);
        ASSERT_EQ(w->LBTabs->count(), 15);
        for (int row = 0; row < w->LBTabs->count(); ++row) {
            w->LBTabs->setCurrentRow(row);
            runPostedEvents();
            const QPixmap grab = w->grab();
            ASSERT_FALSE(grab.isNull());
            const QString page = w->LBTabs->item(row)->text();
            const QStringList cut = cutTexts(w.get(), w.get());
            EXPECT_TRUE(cut.isEmpty()) << page.toStdString() << ":\n" << cut.join('\n').toStdString();
            // A page larger than its room scrolls.
            const auto *scroll = qobject_cast<const QScrollArea *>(w->PageControl1->currentWidget());
            ASSERT_NE(scroll, nullptr) << page.toStdString();
            const QSize needed = scroll->widget()->minimumSizeHint();
            if (needed.height() > scroll->viewport()->height()) {
                EXPECT_TRUE(scroll->verticalScrollBar()->isVisible()) << page.toStdString();
            }
            if (needed.width() > scroll->viewport()->width()) {
                EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible()) << page.toStdString();
            }
        }
        // The bottom bar and the poti strip are within the window.
        for (const QWidget *bar : {w->Panel1, w->Panel2}) {
            for (const QWidget *child : bar->findChildren<QWidget *>()) {
                if (child->isVisibleTo(w.get())) {
                    EXPECT_LE(child->mapTo(w.get(), QPoint(child->width(), child->height())).x(), w->width())
                        << child->objectName().toStdString();
                }
            }
        }
    }
}

TEST_F(EditorLayout, TheMotorControllerWindowShowsItsTextsWhole)
{
    TFSB_Config window(nullptr, link.get());
    window.show();
    window.GBConfig->setFixedHeight(TFSB_Config::kConfigFullHeight);   // every row of the group
    runPostedEvents();
    const QStringList cut = cutTexts(&window, &window);
    EXPECT_TRUE(cut.isEmpty()) << cut.join('\n').toStdString();
    // The two frequencies side by side.
    EXPECT_LT(window.RB10kHz->geometry().right(), window.RB20kHz->geometry().left());
    window.hide();
}

} // namespace
