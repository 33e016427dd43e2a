#pragma once

#include "platform/Row.h"

#include <QString>
#include <QStringList>

namespace boardlink { class FrameLink; }
namespace settings {
class ParamEditorModel;
QStringList LoadWBParameterNames();
}

// What the parameter settings need of the other areas. app/startup fills the
// rows with the real windows, tests with their own; a row nobody filled
// answers its default.
namespace settings {

struct SettingsNeeds : platform::RowTable {
    template <class Signature>
    using Row = platform::Row<Signature>;

    // The program's link (none: nothing is sent).
    Row<boardlink::FrameLink *()> Link{*this, "Link", platform::Returns(static_cast<boardlink::FrameLink *>(nullptr))};
    // The hub's 50 ms poll timer.
    Row<void(bool on)> SetHubPollTimer{*this, "SetHubPollTimer", platform::Nothing};
    // Translation (the text as written).
    Row<QString(const QString &)> GetText{*this, "GetText", [](const QString &text) { return text; }};
    // The main window's stored expert view.
    Row<void(bool on)> SetAlwaysExtendedSettings{*this, "SetAlwaysExtendedSettings", platform::Nothing};
    // A parameter set of another revision than `expected` came: warns the user
    // and returns once the warning was closed; false when one is open already
    // (no warning: true at once).
    Row<bool(int boardRevision, int expected)> WarnIncompatibleRevision{*this, "WarnIncompatibleRevision",
                                                                        platform::Returns(true)};
    // The model the parameter editor shows, kept by the start for the
    // program's life so the hub reads it whether the editor was built or not
    // (none: each editor keeps its own).
    Row<ParamEditorModel *()> EditorModel{*this, "EditorModel",
                                          platform::Returns(static_cast<ParamEditorModel *>(nullptr))};
    // The WayBoard's parameter names (none: those of the file beside the program).
    Row<QStringList()> WBParameterNames{*this, "WBParameterNames", [] { return LoadWBParameterNames(); }};
};

SettingsNeeds &Needs();

// The translation of `text`.
QString Tr(const QString &text);

} // namespace settings
