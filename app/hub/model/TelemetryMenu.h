#pragma once

#include "link/protocol/FrameLink.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

// The WayBoard's telemetry menus: requests 'n', answers 'N' (by their first
// byte: 0 a menu's description, 1 a menu page, 2 the number of menus), the
// table of described menus and the state of the exchange. No widgets: the
// telemetry window shows what this decides.
namespace hub {

constexpr int kTelemetryMenuEntries = 99;   // menu indexes 0..98
constexpr int kMenuLineChars = 21;
constexpr int kMenuLines = 5;
constexpr int kMenuSoftKeys = 5;

// The window's timer: one request per tick.
constexpr int kMenuFetchIntervalMs = 100;    // count and descriptions
constexpr int kMenuPollIntervalMs = 2400;    // keys and value once all menus are known

// Editor flags of a menu description.
enum MenuEditorFlag : std::uint32_t {
    kMenuEditorSend = 0x01,          // the value goes out only on "Send"
    kMenuEditorTrackBar = 0x02,
    kMenuEditorWheel = 0x04,
    kMenuEditorNumberField = 0x08,   // without it a plain number label shows the value
    kMenuEditorSpringBack = 0x10,    // a wheel that returns to its middle when released
};

// Payloads of 'n' to the WayBoard.
QByteArray MenuCountRequest();
QByteArray MenuInfoRequest(std::uint8_t index);
// `keys`: bit i soft key i+1 pressed, bit 7 the value changed or sent.
QByteArray MenuKeysRequest(std::uint8_t index, std::uint16_t value, std::uint8_t keys);

// A display line: up to `length` bytes, ending at the first zero byte, padded
// with blanks; every byte outside 0x20..0x7E becomes a blank.
QString CleanDisplayText(const std::uint8_t *text, int length = kMenuLineChars);
// A text field: up to `length` bytes, ending at the first zero byte, trimmed
// of blanks and control characters at both ends (Windows-1252).
QString TrimmedField(const std::uint8_t *text, int length);

// 'N' sub-type 0, after the sub-type byte.
struct TelemetryMenuInfo {
    std::uint8_t Index = 0;
    QString Title;
    std::int16_t Minimum = 0, Maximum = 0, Default = 0;
    std::uint8_t Decimals = 0;
    QString Label;
    std::array<QString, kMenuSoftKeys> Keys;
    std::uint16_t Flags = 0;
    static constexpr int kSize = 78;
    static std::optional<TelemetryMenuInfo> Parse(boardlink::FramePayload p);
};

// 'N' sub-type 1, after the sub-type byte.
struct TelemetryMenuPage {
    std::uint8_t Index = 0;
    std::array<QString, kMenuLines> Lines;   // cleaned, 21 characters each
    // Signed like the menu's bounds: the board sends the low 16 bits of the value.
    std::int16_t Value = 0;
    static constexpr int kSize = 108;
    static std::optional<TelemetryMenuPage> Parse(boardlink::FramePayload p);
};

// What the table keeps of a description.
struct TelemetryMenuEntry {
    QString Title;
    std::array<QString, kMenuSoftKeys> Keys;
    QString Label;
    std::int16_t Minimum = 0, Maximum = 0;
    std::uint32_t Flags = 0;
};

// The editor controls a menu shows, from its entry.
struct MenuEditorLayout {
    bool Send = false, TrackBar = false, Wheel = false, SpringBack = false;
    bool NumberField = false, NumberLabel = true, Group = false;
    std::array<bool, kMenuSoftKeys> KeyShown{};
    int TickFrequency = 0;   // of the track bar
    static MenuEditorLayout For(const TelemetryMenuEntry &e);
};

// The wheel's range is minimum..maximum + 1; it springs back to the middle.
int SpringBackPosition(int wheelMinimum, int wheelMaximum);

// What the exchange needs of its window (an empty function: nothing happens,
// the value reads 0).
struct TelemetryMenuView {
    std::function<void(const QByteArray &payload)> send;   // a request to the WayBoard
    std::function<void(int ms)> setInterval;               // the timer's wanted interval
    std::function<void(const QString &line)> log;          // the plain log
    std::function<int()> editorValue;                      // the number field's value
};

// The exchange with the WayBoard. The window's timer calls Tick; the window's
// subscriptions to the WayBoard's 'N' call the three handlers; the window's keys and editors call
// the rest. Requests, the timer interval and the log go to the window's view.
class TelemetryMenuExchange {
public:
    explicit TelemetryMenuExchange(TelemetryMenuView view);

    std::array<TelemetryMenuEntry, kTelemetryMenuEntries> TelemetryMenuTable;
    std::int32_t MenuCount = -1;          // -1: no count yet
    std::uint8_t MenuInfosReceived = 0;
    bool AllMenusKnown = false;
    std::int32_t CurrentMenu = 0;         // chosen with "<" and ">"
    std::uint8_t ShownMenu = 255;         // the page whose title and editor are shown
    std::array<bool, kMenuSoftKeys> SoftKeyPressed{};
    bool ValueChanged = false;
    bool Started = false;                 // the count was asked for

    // Asks for the number of menus and starts the fetch.
    void Start();
    void Tick();
    void HandleMenuCount(boardlink::FramePayload p);
    void HandleMenuInfo(boardlink::FramePayload p);

    struct PageUpdate {
        TelemetryMenuPage Page;
        bool NewMenu = false;                 // the editor is to be set up for this menu
        const TelemetryMenuEntry *Entry = nullptr;   // an empty entry outside the table
    };
    std::optional<PageUpdate> HandleMenuDisplay(boardlink::FramePayload p);

    // Keys and value, at once; nothing while the board reported no menus.
    void SendMenuKeys();
    void PressSoftKey(int key);   // 0..4
    void PreviousMenu();
    void NextMenu();
    // The key byte of the next request; clears what it reports.
    std::uint8_t TakeKeyByte();

    // The table entry of a menu index; nullptr from 99 on.
    const TelemetryMenuEntry *Entry(int index) const;

private:
    bool fetching() const { return Started && !AllMenusKnown; }
    void send(const QByteArray &payload) const;
    void log(const QString &line) const;
    void setInterval(int ms) const;

    TelemetryMenuView m_view;
};

} // namespace hub
