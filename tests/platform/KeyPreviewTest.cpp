// A window's key preview against real key presses.
#include "../support/WaitUntil.h"

#include "platform/widgets/KeyPreview.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The address of every press at its first receiver.
class PressAddresses : public QObject {
public:
    std::vector<const void *> seen;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && event->spontaneous())
            seen.push_back(event);
        return false;
    }
};

// Each press is previewed once: one the focused field takes, one that passes
// up through every parent, one to a parent right after one to its child, and
// none of another window's. Two presses in a row from the same caller reach
// the application in the same event object, the second to the first's parent.
TEST(KeyPreview, EveryPressIsPreviewedOnceWhateverItsAddress)
{
    QWidget window, otherWindow;
    auto *panel = new QWidget(&window);
    auto *field = new QLineEdit(panel);
    (new QVBoxLayout(panel))->addWidget(field);
    (new QVBoxLayout(&window))->addWidget(panel);
    auto *otherField = new QLineEdit(&otherWindow);
    QStringList previewed;
    platform::PreviewKeys(&window, [&](QKeyEvent *key) {
        previewed << (key->text().isEmpty() ? QKeySequence(key->key()).toString() : key->text());
        return key->key() == Qt::Key_X;   // swallowed
    });
    PressAddresses addresses;
    qApp->installEventFilter(&addresses);
    window.show();
    otherWindow.show();
    window.activateWindow();
    field->setFocus();
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));

    const struct Case {
        const char *what;
        QWidget *to;
        Qt::Key key;
        QStringList wantPreviewed;
        QString wantFieldText;
    } cases[] = {
        {"taken by the field", field, Qt::Key_A, {"a"}, "a"},
        {"to the field's parent next", panel, Qt::Key_B, {"b"}, "a"},
        {"passed up by the field", field, Qt::Key_F5, {"F5"}, "a"},
        {"to the window itself", &window, Qt::Key_C, {"c"}, "a"},
        {"swallowed", field, Qt::Key_X, {"x"}, "a"},
        {"to the field again", field, Qt::Key_D, {"d"}, "ad"},
        {"to another window", otherField, Qt::Key_E, {}, "ad"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        previewed.clear();
        QTest::keyClick(c.to, c.key);
        EXPECT_EQ(previewed, c.wantPreviewed);
        EXPECT_EQ(field->text(), c.wantFieldText);
    }
    qApp->removeEventFilter(&addresses);
    // The case the preview must not take for a step up: the field's press
    // and the parent's had one address.
    ASSERT_GE(addresses.seen.size(), 2u);
    EXPECT_EQ(addresses.seen[0], addresses.seen[1]);
}

} // namespace
