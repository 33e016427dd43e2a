#pragma once

#include <QString>

#include <functional>

namespace boardlink { class FrameLink; }

// What the parameter settings need of the other areas. app/startup fills the
// rows with the real windows, tests with their own; an empty row means "not
// there" and the stated default applies.
namespace settings {

struct SettingsNeeds {
    std::function<boardlink::FrameLink *()> Link;          // the program's link (none: nothing is sent)
    std::function<void(bool on)> SetHubPollTimer;          // the hub's 50 ms poll timer (nothing)
    std::function<QString(const QString &)> GetText;       // translation (the text as written)
    std::function<void(bool on)> SetAlwaysExtendedSettings; // the main window's stored expert view (nothing)
    // A parameter set of another revision than `expected` came: warns the user
    // and returns once the warning was closed; false when one is open already
    // (no warning: true at once).
    std::function<bool(int boardRevision, int expected)> WarnIncompatibleRevision;
};

SettingsNeeds &Needs();

// The translation of `text`, or the text itself when no translator is wired.
QString Tr(const QString &text);

} // namespace settings
