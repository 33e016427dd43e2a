#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace hub {

// Tells the user that the HelmBoard's parameter sets are of another revision
// than this program's. The box runs its own event loop, and every further set
// read meanwhile would open another inside it: one warning at a time. Returns
// once the box was closed; false, showing nothing, while one is open.
bool WarnIncompatibleRevision(QWidget *owner, int boardRevision, int expected,
                              const std::function<QString(const QString &)> &tr);

} // namespace hub
