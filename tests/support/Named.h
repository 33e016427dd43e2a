#pragma once

#include <QObject>
#include <QString>

#include <gtest/gtest.h>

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
