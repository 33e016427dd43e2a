#pragma once

#include <QString>

#include <functional>

class QWidget;
namespace platform { class TComDataPacket; }

// What the main window and its firmware commands need of the windows in other
// areas. app/startup fills the rows with the real windows, tests with their
// own; an empty row means "not there" and the stated default applies.
namespace boardlink {

struct LinkNeeds {
    // Hub
    std::function<bool()> HubVisible;                         // (false)
    std::function<void(bool on)> SetHubTimer;
    std::function<bool()> HubTimerRunning;                    // (false)
    std::function<void()> HubFormShow;
    std::function<void(const QString &, const QString &, const QString &, const QString &)> SetDisplayLines;
    std::function<void(int line, const QString &text)> SetDisplayLine;
    std::function<void(int debugMin, int remoteDisplayMin)> SetHubMinimumIntervals;
    std::function<void()> ShowMapAtStart;
    std::function<int()> ShowHubModal;                        // (0: no hub)
    std::function<bool()> FlashInProgress;                    // (false)
    std::function<void(bool on)> SetFlashInProgress;
    std::function<void(bool on)> SetHubEnabled;
    std::function<void(bool on)> SetHubCarrierTimer;         // the one-second carrier watch
    // JetiBox window: its packet splitter takes the port during the emulation
    std::function<platform::TComDataPacket *()> JetiBoxPacket; // (none)
    std::function<void()> ShowJetiBoxModal;
    // Map window: made by the main window's constructor, gone with it
    std::function<void(QWidget *owner)> CreateMapWindow;
    std::function<void()> DestroyMapWindow;
    std::function<bool()> ReadOnly;                           // "RX only" (false)
    std::function<void()> StopMapTimer;
};

LinkNeeds &Needs();

// The row's answer, or `fallback` when the row is empty.
template <class R, class... A>
R Ask(const std::function<R(A...)> &row, R fallback, A... args)
{
    return row ? row(args...) : fallback;
}

} // namespace boardlink
