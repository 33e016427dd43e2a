/*
 * Translates the revision warning when a translator is given, fills in the board's and the
 * program's revision numbers, and hands the box to platform::ShowLater under a fixed name, so it
 * opens only once the caller's handler has returned.
 */
#include "RevisionWarning.h"

#include "platform/Dialogs.h"
#include "platform/TextFormat.h"

#include <QWidget>

namespace hub {

bool WarnIncompatibleRevision(QWidget *owner, int boardRevision, int expected,
                              const std::function<QString(const QString &)> &tr)
{
    // With no translator given, each text stays as written.
    auto text = [&](const QString &t) { return tr ? tr(t) : t; };
    const QString msg = text("Helm-Board is NOT compatible to this Skyvane-Tool ! (HB:%d, PC:%d) \n\n\rPlease update to the lastest Skyvane-Tool AND firmware versions.\n\rSETTING dialog deactivated!\n\rUpdate functions are still active... !");
    // The board's revision fills the first %d and the expected one the second: 3 and 4 give
    // "(HB:3, PC:4)".
    const QString filled = platform::FormatText(msg, {(long long)boardRevision, (long long)expected});
    // Asked for by the set's frame: said once its handler has returned.
    return platform::ShowLater(owner, QStringLiteral("incompatible settings revision"),
                               [owner, filled, caption = text("WARNING")] {
                                   // The text and caption are captured by value, so they still
                                   // exist when the box opens after this function has returned.
                                   platform::ShowMessage(owner, filled, caption, platform::MsgIcon::Error);
                               });
}

} // namespace hub
