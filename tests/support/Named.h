#pragma once

#include <QObject>
#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// A part of a window found by its object name, as a user finds it on the
// window: tests reach no private member. A missing part fails the test.
template <class T>
T *Named(const QObject *window, const char *name)
{
    T *part = window->findChild<T *>(QLatin1String(name));
    if (!part)
        ADD_FAILURE() << "no part named " << name;
    return part;
}

template <class T, class Window>
T *Named(const std::unique_ptr<Window> &window, const char *name)
{
    return Named<T>(window.get(), name);
}

// Parts named `prefix` followed by first, first + 1, ... last ("LSB1".."LSB16").
template <class T, class Window>
std::vector<T *> NamedSeries(const Window &window, const char *prefix, int first, int last)
{
    std::vector<T *> parts;
    for (int i = first; i <= last; ++i)
        parts.push_back(Named<T>(window, (QLatin1String(prefix) + QString::number(i)).toLatin1().constData()));
    return parts;
}
