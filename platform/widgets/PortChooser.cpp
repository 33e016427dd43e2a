/*
 * Selects a stored port in a chooser, by trimmed path first, else by stored index.
 */
#include "PortChooser.h"

#include "SetFromCode.h"

namespace platform {

void SelectStoredPort(QComboBox *chooser, const QString &path, int index)
{
    const QString wanted = path.trimmed();
    if (!wanted.isEmpty()) {
        int at = chooser->findText(wanted);
        if (at < 0) {
            // Blocked so adding the missing path runs no change handler before it is selected.
            const QSignalBlocker block(chooser);
            chooser->addItem(wanted);
            at = chooser->count() - 1;
        }
        SetComboIndex(chooser, at);
        return;
    }
    if (index < chooser->count())
        SetComboIndex(chooser, index);
}

} // namespace platform
