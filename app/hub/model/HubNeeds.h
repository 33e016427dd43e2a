#pragma once

#include "platform/Row.h"

#include <QRect>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace boardlink { class FrameLink; }

// What the hub window needs of the windows around it: those of the other
// areas and the hub's own tool windows, which start-up creates apart from it.
// app/startup fills the rows with the real windows, tests with their own; a
// row nobody filled answers its default.
namespace hub {

struct HubNeeds : platform::RowTable {
    template <class Signature>
    using Row = platform::Row<Signature>;

    // Main window
    // The program's link (none: the hub sends nothing).
    Row<boardlink::FrameLink *()> Link{*this, "Link", platform::Returns(static_cast<boardlink::FrameLink *>(nullptr))};
    // The terminal shows the port as connected.
    Row<void(bool)> SetTerminalConnected{*this, "SetTerminalConnected", platform::Nothing};
    Row<bool()> GsmOn{*this, "GsmOn", platform::Returns(false)};   // GSMcommunication1 ticked
    Row<void(bool)> SetGsmOn{*this, "SetGsmOn", platform::Nothing};
    Row<bool()> GsmLinkMode{*this, "GsmLinkMode", platform::Returns(false)};
    // The main window's caption (none: the hub keeps its own).
    Row<std::optional<QString>()> MainCaption{*this, "MainCaption", platform::Returns(std::optional<QString>())};
    // Closes the main window, ending the program.
    Row<void()> CloseMain{*this, "CloseMain", platform::Nothing};
    // Before the program ends: false when it is to go on (the pilot keeps
    // points no file could hold).
    Row<bool()> MayEndProgram{*this, "MayEndProgram", platform::Returns(true)};
    Row<void(bool)> SetLensBoardItemsVisible{*this, "SetLensBoardItemsVisible", platform::Nothing};
    // Its frame on the screen (the JetiBox centres over it; none: stays put).
    Row<QRect()> MainGeometry{*this, "MainGeometry", platform::Returns(QRect())};
    // ComTerminal1 takes the port's bytes again.
    Row<void()> AttachTerminalToPort{*this, "AttachTerminalToPort", platform::Nothing};
    // Stored value "Languagefile".
    Row<QString()> StoredLanguageFile{*this, "StoredLanguageFile", platform::Returns(QString())};

    // Board debug console
    Row<void()> ShowDebugConsole{*this, "ShowDebugConsole", platform::Nothing};
    // Telemetry menu
    Row<void()> ShowTelemetry{*this, "ShowTelemetry", platform::Nothing};

    // Balance and stick window
    Row<void(const QString &caption, int yaw, int row, int column, std::uint32_t rgb)> ShowBalance{
        *this, "ShowBalance", platform::Nothing};
    Row<void(int gas, int yaw, int nick, int roll)> ShowSticks{*this, "ShowSticks", platform::Nothing};
    // "3D": that page in front, the window shown.
    Row<void(bool balancePage)> ShowNickRoll{*this, "ShowNickRoll", platform::Nothing};

    // Serial channels and external control
    Row<bool()> SerChannelActive{*this, "SerChannelActive", platform::Returns(false)};
    Row<bool()> ExtCmdActive{*this, "ExtCmdActive", platform::Returns(false)};
    Row<bool()> UseExtCmdInsteadOfRC{*this, "UseExtCmdInsteadOfRC", platform::Returns(false)};
    Row<bool()> JoystickAssignmentsValid{*this, "JoystickAssignmentsValid", platform::Returns(false)};
    Row<std::array<std::uint8_t, 12>()> SerialChannels{*this, "SerialChannels",   // An1..An12
                                                      platform::Returns(std::array<std::uint8_t, 12>{})};
    Row<std::array<std::uint8_t, 4>()> ExternSliders{*this, "ExternSliders",       // ExAn1..ExAn4
                                                    platform::Returns(std::array<std::uint8_t, 4>{})};
    Row<void()> RestoreJoystickSetup{*this, "RestoreJoystickSetup", platform::Nothing};
    Row<void()> ShowSerChannel{*this, "ShowSerChannel", platform::Nothing};

    // Map window
    Row<bool()> MapVisible{*this, "MapVisible", platform::Returns(false)};
    Row<bool()> ShowSBInfo{*this, "ShowSBInfo", platform::Returns(false)};
    Row<bool()> Show3DAlwaysOnTop{*this, "Show3DAlwaysOnTop", platform::Returns(false)};
    Row<void()> ShowMapModal{*this, "ShowMapModal", platform::Nothing};
    Row<void()> ShowMap{*this, "ShowMap", platform::Nothing};
    Row<void()> BringMapToFront{*this, "BringMapToFront", platform::Nothing};
    // Its frame (announcements pop up in its corner; none: the screen's).
    Row<QRect()> MapGeometry{*this, "MapGeometry", platform::Returns(QRect())};
    // The announcement items ticked.
    Row<bool()> ShowHottSpeech{*this, "ShowHottSpeech", platform::Returns(false)};
    Row<bool()> SpeakTelemetryData{*this, "SpeakTelemetryData", platform::Returns(false)};

    // Settings editor and the board settings windows, opened modally once the
    // link reaches their board
    Row<bool()> EditorVisible{*this, "EditorVisible", platform::Returns(false)};
    Row<bool()> ParamSetValid{*this, "ParamSetValid", platform::Returns(false)};
    // The main window's stored expert view.
    Row<bool()> AlwaysExtendedSettings{*this, "AlwaysExtendedSettings", platform::Returns(false)};
    Row<void(bool)> SetEditorExpertView{*this, "SetEditorExpertView", platform::Nothing};   // "Expert view"
    Row<void()> ShowSettingsEditor{*this, "ShowSettingsEditor", platform::Nothing};
    // false: one motor controller, "ALL" selected.
    Row<void(bool)> SetMotorSelectorEnabled{*this, "SetMotorSelectorEnabled", platform::Nothing};
    Row<void()> ShowMotorSettings{*this, "ShowMotorSettings", platform::Nothing};
    Row<void()> ShowTemperatureSettings{*this, "ShowTemperatureSettings", platform::Nothing};
    Row<void()> ShowMemoryCard{*this, "ShowMemoryCard", platform::Nothing};   // the WayBoard's memory card
    Row<void()> ShowGps{*this, "ShowGps", platform::Nothing};

    // Online versions: false when the list knows a newer version.
    Row<bool(const QString &product, int major, int minor, int patch)> CheckNewestVersion{
        *this, "CheckNewestVersion", platform::Returns(true)};
    Row<bool(const QString &board, int major, int minor, int patch)> ShowFirmwareNotice{
        *this, "ShowFirmwareNotice", platform::Returns(false)};
    Row<bool()> ShowUpdateInfoTicked{*this, "ShowUpdateInfoTicked", platform::Returns(true)};   // CBShowUpdateInfo
    Row<void()> ShowUpdateList{*this, "ShowUpdateList", platform::Nothing};

    // Mission list: its memory-card items
    Row<void()> ShowSaveToSdItems{*this, "ShowSaveToSdItems", platform::Nothing};
};

HubNeeds &Needs();

} // namespace hub
