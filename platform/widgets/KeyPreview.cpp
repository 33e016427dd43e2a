#include "KeyPreview.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace platform {

namespace {

// One filter on the application, not one per control: a key that a control
// leaves unused goes on to its parent, then to the parent's parent, and a
// filter on each of them would see the one press again at every step. The
// application's filters see those steps too, all with the same event. Qt marks
// a press from the keyboard spontaneous for its first receiver and clears the
// mark once that receiver has had it, so of all the steps of one press exactly
// one is marked: the press itself. That holds whatever address the event has,
// so a press to a parent right after a press to its child, from the same
// place on the stack, is a press of its own. A press the program sends itself
// is unmarked from the start: it is no key the user pressed and is not
// previewed.
class KeyPreviewFilter : public QObject {
public:
    KeyPreviewFilter(QWidget *window, KeyPreviewHandler handler)
        : QObject(window)
        , m_window(window)
        , m_handler(std::move(handler))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !event->spontaneous() || !watched->isWidgetType())
            return false;
        if (static_cast<QWidget *>(watched)->window() != m_window)
            return false;
        if (!m_handler(static_cast<QKeyEvent *>(event)))
            return false;
        // Swallowed: taken, so it goes up to no parent either, still marked.
        event->accept();
        return true;
    }

private:
    QWidget *m_window;
    KeyPreviewHandler m_handler;
};

} // namespace

void PreviewKeys(QWidget *window, KeyPreviewHandler handler)
{
    if (!window || !qApp)
        return;
    qApp->installEventFilter(new KeyPreviewFilter(window, std::move(handler)));
}

} // namespace platform
