#pragma once

#include <QAbstractSpinBox>
#include <QColor>
#include <QLineEdit>
#include <QPalette>
#include <QWidget>

namespace missions {

// The dark look of the mission windows: black background, light-grey labels,
// green bold numbers in the edits. Called once the window's widgets exist.
// A palette, not a style sheet: the window's own widgets take it, while the
// message boxes and menus it opens are windows of their own and keep the
// normal look (a style sheet reaches them and left their text silver on light
// grey).
inline void ApplyDarkLook(QWidget *window)
{
    window->setAutoFillBackground(true);
    QPalette pal = window->palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, QColor(192, 192, 192));
    // The default link blue reads badly on black.
    pal.setColor(QPalette::Link, QColor(102, 178, 255));
    pal.setColor(QPalette::LinkVisited, QColor(178, 140, 255));
    window->setPalette(pal);
    // The edits alone are black inside (the check boxes keep their light box).
    auto numbers = [](QWidget *w) {
        QPalette p = w->palette();
        p.setColor(QPalette::Base, Qt::black);
        p.setColor(QPalette::Text, QColor(0, 255, 0));
        w->setPalette(p);
        QFont f = w->font();
        f.setBold(true);
        w->setFont(f);
    };
    for (QAbstractSpinBox *e : window->findChildren<QAbstractSpinBox *>())
        numbers(e);
    for (QLineEdit *e : window->findChildren<QLineEdit *>())
        numbers(e);
}

} // namespace missions
