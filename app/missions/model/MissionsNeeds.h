#pragma once

#include <QString>

#include <functional>

namespace boardlink { class FrameLink; }

// What the missions area needs of the other areas. app/startup fills the
// rows with the real windows, tests with their own; an empty row means "not
// there" and the stated default applies.
namespace missions {

struct MissionsNeeds {
    std::function<boardlink::FrameLink *()> Link;      // the program's link (none: nothing is sent)
    std::function<void(bool on)> SetHubPollTimer;      // the hub's 50 ms poll timer (nothing)
    std::function<QString(const QString &)> GetText;   // translation (the text as written)
    std::function<void()> HideMainWindow;              // hides the main window when visible (nothing)
    std::function<void()> RestoreLinkSpeed;            // the main window's speed choice back on the port (nothing)
};

MissionsNeeds &Needs();

// The translation of `text`, or the text itself when no translator is wired.
QString Tr(const QString &text);

} // namespace missions
