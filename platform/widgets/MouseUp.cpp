/*
 * Reports mouse releases that land inside an enabled widget. The filter is a child of the target,
 * so it lives as long as the target does. It calls the handler either at once or queued on the
 * event loop.
 */
#include "MouseUp.h"

#include <QMouseEvent>

namespace platform {
namespace {

class MouseUpFilter : public QObject {
public:
    MouseUpFilter(QWidget *target, MouseUpHandler handler, MouseUpDelivery delivery)
        : QObject(target)
        , m_handler(std::move(handler))
        , m_delivery(delivery)
    {
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::MouseButtonRelease)
            return false;
        auto *m = static_cast<QMouseEvent *>(e);
        auto *w = static_cast<QWidget *>(o);
        // A release outside the widget's rect is ignored, such as a press dragged off the widget
        // before letting go.
        if (!w->isEnabled() || !w->rect().contains(m->position().toPoint()))
            return false;
        const Qt::MouseButton button = m->button();
        const Qt::KeyboardModifiers mods = m->modifiers();
        if (m_delivery == MouseUpDelivery::Direct)
            m_handler(button, mods);
        else
            QMetaObject::invokeMethod(this, [this, button, mods] { m_handler(button, mods); }, Qt::QueuedConnection);
        // Always false, so the widget still handles its own release.
        return false;
    }

private:
    MouseUpHandler m_handler;
    MouseUpDelivery m_delivery;
};

} // namespace

void OnMouseUp(QWidget *target, MouseUpHandler handler, MouseUpDelivery delivery)
{
    new MouseUpFilter(target, std::move(handler), delivery);
}

} // namespace platform
