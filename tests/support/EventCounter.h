#pragma once

// Counts the events of one type that reach the objects it filters (paints
// of a window, queued calls to an object), leaving them to go on.
#include <QEvent>
#include <QObject>

class EventCounter : public QObject {
public:
    explicit EventCounter(QEvent::Type type) : m_type(type) {}
    int count = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        count += e->type() == m_type;
        return false;
    }

private:
    QEvent::Type m_type;
};
