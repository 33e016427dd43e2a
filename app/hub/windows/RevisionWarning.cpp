#include "RevisionWarning.h"

#include "platform/Dialogs.h"
#include "platform/TextFormat.h"

namespace hub {

bool WarnIncompatibleRevision(QWidget *owner, int boardRevision, int expected,
                              const std::function<QString(const QString &)> &tr)
{
    static bool open = false;
    if (open)
        return false;
    auto text = [&](const QString &t) { return tr ? tr(t) : t; };
    const QString msg = text("Helm-Board is NOT compatible to this Skyvane-Tool ! (HB:%d, PC:%d) \n\n\rPlease update to the lastest Skyvane-Tool AND firmware versions.\n\rSETTING dialog deactivated!\n\rUpdate functions are still active... !");
    const QString filled = platform::FormatText(msg, {(long long)boardRevision, (long long)expected});
    open = true;
    platform::ShowMessage(owner, filled, text("WARNING"), platform::MsgIcon::Error);
    open = false;
    return true;
}

} // namespace hub
