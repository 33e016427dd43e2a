#pragma once

#include <QRect>
#include <QString>

namespace boardlink { class FrameLink; }

#include <array>
#include <cstdint>
#include <functional>

// What the hub asks of the windows around it that live in other units. Each
// window fills its rows when it is created; an empty row means "not there"
// and the hub takes the stated default.
namespace hub {

struct HubSeams {
    // Main window
    std::function<boardlink::FrameLink *()> Link;    // the program's link (none: the hub sends nothing)
    std::function<void(bool)> SetTerminalConnected;   // the terminal shows the port as connected
    std::function<bool()> GsmOn;                     // GSMcommunication1 ticked (false)
    std::function<void(bool)> SetGsmOn;
    std::function<bool()> GsmLinkMode;               // (false)
    std::function<QString()> MainCaption;            // (the hub keeps its caption)
    std::function<void()> CloseMain;                 // closes the main window, ending the program
    std::function<void(bool)> SetLensBoardItemsVisible;
    std::function<QRect()> MainGeometry;             // its frame on the screen (the JetiBox centres over it)
    std::function<void()> AttachTerminalToPort;      // ComTerminal1 takes the port's bytes again
    std::function<QString()> StoredLanguageFile;     // stored value "Languagefile" ("")
    // Board debug console
    std::function<void()> ShowDebugConsole;
    // Serial channels and external control
    std::function<bool()> SerChannelActive, ExtCmdActive, UseExtCmdInsteadOfRC, JoystickAssignmentsValid;
    std::function<std::array<std::uint8_t, 12>()> SerialChannels;   // An1..An12
    std::function<std::array<std::uint8_t, 4>()> ExternSliders;     // ExAn1..ExAn4
    std::function<void()> RestoreJoystickSetup;
    std::function<void()> ShowSerChannel;
    // Balance and stick window
    std::function<void(const QString &caption, int yaw, int row, int column, std::uint32_t rgb)> ShowBalance;
    std::function<void(int gas, int yaw, int nick, int roll)> ShowSticks;
    std::function<void(bool balancePage)> ShowNickRoll;   // "3D": that page in front, the window shown
    // Map window
    std::function<bool()> MapVisible, ShowSBInfo, Show3DAlwaysOnTop;
    std::function<void()> ShowMapModal, ShowMap, BringMapToFront;
    std::function<QRect()> MapGeometry;              // its frame (announcements pop up in its corner)
    std::function<bool()> ShowHottSpeech, SpeakTelemetryData;   // the announcement items ticked (false)
    // Settings editor
    std::function<bool()> EditorVisible, ParamSetValid;
    // Windows opened modally once the link reaches their board
    std::function<bool()> AlwaysExtendedSettings;         // the main window's stored value (false)
    std::function<void(bool)> SetEditorExpertView;        // the editor's "Expert view"
    std::function<void()> ShowSettingsEditor;
    std::function<void(bool)> SetMotorSelectorEnabled;    // false: one motor controller, "ALL" selected
    std::function<void()> ShowMotorSettings;
    std::function<void()> ShowTemperatureSettings;
    std::function<void()> ShowMemoryCard;                 // the WayBoard's memory card
    std::function<void()> ShowGps;
    // Telemetry menu
    std::function<void()> ShowTelemetry;
    // Online versions: false when the list knows a newer version (true)
    std::function<bool(const QString &product, int major, int minor, int patch)> CheckNewestVersion;
    std::function<bool(const QString &board, int major, int minor, int patch)> ShowFirmwareNotice;   // (false)
    std::function<bool()> ShowUpdateInfoTicked;      // CBShowUpdateInfo (true)
    std::function<void()> ShowUpdateList;
    // Mission list: its memory-card items
    std::function<void()> ShowSaveToSdItems;
};

HubSeams &Seams();

// The row's answer, or `fallback` when the row is empty.
template <typename F, typename R>
R Ask(const F &row, R fallback)
{
    return row ? row() : fallback;
}

} // namespace hub
