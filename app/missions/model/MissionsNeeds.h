#pragma once

#include "platform/Row.h"

#include <QString>

namespace boardlink { class FrameLink; }

// What the missions area needs of the other areas. app/startup fills the
// rows with the real windows, tests with their own; a row nobody filled
// answers its default.
namespace missions {

struct MissionsNeeds : platform::RowTable {
    template <class Signature>
    using Row = platform::Row<Signature>;

    // The program's link (none: nothing is sent).
    Row<boardlink::FrameLink *()> Link{*this, "Link", platform::Returns(static_cast<boardlink::FrameLink *>(nullptr))};
    Row<void(bool on)> SetHubPollTimer{*this, "SetHubPollTimer", platform::Nothing};   // the hub's 50 ms poll timer
    // Translation (the text as written).
    Row<QString(const QString &)> GetText{*this, "GetText", [](const QString &text) { return text; }};
    Row<void()> HideMainWindow{*this, "HideMainWindow", platform::Nothing};   // hides the main window when visible
    // The main window's speed choice back on the port.
    Row<void()> RestoreLinkSpeed{*this, "RestoreLinkSpeed", platform::Nothing};
};

MissionsNeeds &Needs();

// The translation of `text`.
QString Tr(const QString &text);

} // namespace missions
