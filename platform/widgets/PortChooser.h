#pragma once

#include <QString>

class QComboBox;

namespace platform {

// Selects the stored choice in a port chooser, set from code (no change
// handler runs). A stored path wins: it is selected, and added at the end
// when it is not listed (a typed device path, or an adapter that is out just
// now: the choice stays the user's, it never moves to another device). With no
// path (settings of older versions) the stored index selects: -1 clears the
// choice, an index past the list keeps the current selection.
void SelectStoredPort(QComboBox *chooser, const QString &path, int index);

} // namespace platform
