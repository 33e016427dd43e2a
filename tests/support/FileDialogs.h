#pragma once

// The one way a test answers a file dialog: as its user does. The dialog runs
// its own modal loop, so the answer waits for it from the event loop: until
// the dialog is on screen and the active window, with the keyboard in its
// name field. Then the name is typed there key by key and Enter pressed.
// Nothing here leans on how soon the dialog became active: a name set from
// code (QFileDialog::selectFile) is left out while the field has the focus,
// so it would only work when the dialog is slow to come up.
#include "WaitUntil.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

namespace testsupport {

// The file dialog on screen, if any.
inline QFileDialog *ShownFileDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<QFileDialog *>(w); d && d->isVisible())
            return d;
    return nullptr;
}

// Types into a dialog that is on screen, whether it is the active window yet
// or not, as its user does: `name` into its name field (none: the proposed
// name kept), then Enter. True when the field read `name`; the dialog may
// still be open (it asks whether to replace a file).
inline bool TypeIntoShownFileDialog(QFileDialog *shown, const std::optional<QString> &name)
{
    QPointer<QFileDialog> d(shown);
    auto *field = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    const auto fail = [&](const std::string &why) {
        ADD_FAILURE() << "file dialog: " << why;
        if (d && d->isVisible())
            d->reject();   // nothing saved or opened under a name the test did not choose
        return false;
    };
    if (!field)
        return fail("no name field");
    // A user's keys reach the active window: the window system activates a
    // dialog as it maps it; one that is not active yet is clicked.
    if (!d->isActiveWindow())
        d->activateWindow();
    if (!waitUntil([&] { return !d || d->isActiveWindow(); }, 30000) || !d)
        return fail("never became the active window");
    // The dialog puts the keyboard into its name field; the user clicks the
    // field where it did not.
    if (!field->hasFocus())
        QTest::mouseClick(field, Qt::LeftButton);
    if (!waitUntil([&] { return !d || field->hasFocus(); }, 30000) || !d)
        return fail("the name field never had the keyboard");
    if (name) {
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, *name);
        if (field->text() != *name)
            return fail("the name field reads \"" + field->text().toStdString() + "\" after typing \""
                        + name->toStdString() + '"');
    }
    QTest::keyClick(field, Qt::Key_Return);
    return true;
}

// Answers a dialog that is on screen; returns with the dialog closed: true
// when it closed on Enter after its field read `name` (none: the proposed
// name kept).
inline bool AnswerShownFileDialog(QFileDialog *shown, const std::optional<QString> &name)
{
    QPointer<QFileDialog> d(shown);
    if (!TypeIntoShownFileDialog(shown, name))
        return false;
    if (!waitUntil([&] { return !d || !d->isVisible(); }, 30000)) {
        ADD_FAILURE() << "file dialog: still open after Enter";
        if (d)
            d->reject();
        return false;
    }
    return true;
}

// Answers the next file dialog to show while it lives: types `name` into its
// name field (a full path, or a name in the folder it shows; none: the
// proposed name stays) and presses Enter. The answer comes from the event
// loop, inside the dialog's modal loop.
class FileDialogAnswer {
public:
    explicit FileDialogAnswer(std::optional<QString> name)
        : m_name(std::move(name))
    {
        QObject::connect(&m_poll, &QTimer::timeout, &m_poll, [this] {
            QFileDialog *d = ShownFileDialog();
            if (!d)
                return;
            m_poll.stop();
            m_answered = AnswerShownFileDialog(d, m_name);
        });
        m_poll.start(20);
    }
    FileDialogAnswer(const FileDialogAnswer &) = delete;
    FileDialogAnswer &operator=(const FileDialogAnswer &) = delete;

    // The dialog closed on the typed name.
    bool Answered() const { return m_answered; }

private:
    std::optional<QString> m_name;
    QTimer m_poll;
    bool m_answered = false;
};

} // namespace testsupport
