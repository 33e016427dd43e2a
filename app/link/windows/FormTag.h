#pragma once

#include <QObject>
#include <QVariant>

// A control's "Tag": a number the window keeps with it (the chosen port's and
// speed's place in their lists, whether the address field is used).
inline int Tag(const QObject *o) { return o->property("Tag").toInt(); }
inline void SetTag(QObject *o, int v) { o->setProperty("Tag", v); }
