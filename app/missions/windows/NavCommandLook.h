#pragma once

#include <QColor>
#include <QPalette>
#include <QString>
#include <QWidget>

namespace missions {

// The dark look of the mission windows: black background, light-grey labels,
// green numbers in the edits.
inline void ApplyDarkLook(QWidget *window)
{
    window->setAutoFillBackground(true);
    QPalette pal = window->palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, QColor(192, 192, 192));
    window->setPalette(pal);
    window->setStyleSheet(QStringLiteral("QLabel, QCheckBox { color: silver; }"
                                         "QSpinBox, QDoubleSpinBox, QLineEdit { color: lime; background: black;"
                                         " font-weight: bold; border: 1px solid gray; }"));
}

} // namespace missions
