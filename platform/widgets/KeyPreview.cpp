#include "KeyPreview.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace platform {

namespace {

// One filter on the application, not one per control: a key that a control
// leaves unused goes on to its parent, then to the parent's parent, and a
// filter on each of them would see the one press again at every step. The
// application's filters see those steps too, so a step is told apart from a
// new press: the same event arriving at the parent of the widget it last
// reached.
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
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        auto *receiver = static_cast<QWidget *>(watched);
        if (receiver->window() != m_window)
            return false;
        const bool passedUp = event == m_lastEvent && m_lastReceiver && m_lastReceiver->parentWidget() == receiver;
        m_lastEvent = event;
        m_lastReceiver = receiver;
        if (passedUp)
            return false;
        return m_handler(static_cast<QKeyEvent *>(event));
    }

private:
    QWidget *m_window;
    KeyPreviewHandler m_handler;
    const QEvent *m_lastEvent = nullptr;
    QPointer<QWidget> m_lastReceiver;
};

} // namespace

void PreviewKeys(QWidget *window, KeyPreviewHandler handler)
{
    if (!window || !qApp)
        return;
    qApp->installEventFilter(new KeyPreviewFilter(window, std::move(handler)));
}

} // namespace platform
