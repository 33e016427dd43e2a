#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>

// Colours of the map window's controls, set the same way by each of its parts.
namespace nav {

inline void SetFontColor(QWidget *w, const QColor &c)
{
    QPalette p = w->palette();
    if (p.color(QPalette::WindowText) == c)
        return;
    p.setColor(QPalette::WindowText, c);
    w->setPalette(p);
}

inline void SetBackground(QWidget *w, const QColor &c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

} // namespace nav
