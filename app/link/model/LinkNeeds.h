#pragma once

#include "platform/Row.h"

#include <QString>

class QWidget;
namespace platform { class TComDataPacket; }

// What the main window and its firmware commands need of the windows in other
// areas. app/startup fills the rows with the real windows, tests with their
// own; a row nobody filled answers its default.
namespace boardlink {

struct LinkNeeds : platform::RowTable {
    template <class Signature>
    using Row = platform::Row<Signature>;

    // Hub
    Row<bool()> HubVisible{*this, "HubVisible", platform::Returns(false)};
    Row<void(bool on)> SetHubTimer{*this, "SetHubTimer", platform::Nothing};
    Row<bool()> HubTimerRunning{*this, "HubTimerRunning", platform::Returns(false)};
    Row<void(int debugMin, int remoteDisplayMin)> SetHubMinimumIntervals{*this, "SetHubMinimumIntervals", platform::Nothing};
    Row<void()> ShowMapAtStart{*this, "ShowMapAtStart", platform::Nothing};
    Row<int()> ShowHubModal{*this, "ShowHubModal", platform::Returns(0)};   // 0: no hub
    Row<bool()> FlashInProgress{*this, "FlashInProgress", platform::Returns(false)};
    Row<void(bool on)> SetFlashInProgress{*this, "SetFlashInProgress", platform::Nothing};
    Row<void(bool on)> SetHubEnabled{*this, "SetHubEnabled", platform::Nothing};
    Row<void(bool on)> SetHubCarrierTimer{*this, "SetHubCarrierTimer", platform::Nothing};   // the one-second carrier watch
    // JetiBox window: its packet splitter takes the port during the emulation
    // (none: the frames keep the port)
    Row<platform::TComDataPacket *()> JetiBoxPacket{*this, "JetiBoxPacket",
                                                    platform::Returns(static_cast<platform::TComDataPacket *>(nullptr))};
    Row<void()> ShowJetiBoxModal{*this, "ShowJetiBoxModal", platform::Nothing};
    // Map window: made by the main window's constructor, gone with it
    Row<void(QWidget *owner)> CreateMapWindow{*this, "CreateMapWindow", platform::Nothing};
    Row<void()> DestroyMapWindow{*this, "DestroyMapWindow", platform::Nothing};
    Row<bool()> ReadOnly{*this, "ReadOnly", platform::Returns(false)};   // "RX only"
    // How long the terms window's Accept has waited, in ms: it waits from the
    // program's start, not from its own build (none: 0, it waits from now).
    Row<qint64()> TermsWaited{*this, "TermsWaited", platform::Returns(qint64(0))};
    Row<void()> StopMapTimer{*this, "StopMapTimer", platform::Nothing};
    // Before the program ends: false when it is to go on (the pilot keeps
    // points no file could hold).
    Row<bool()> MayEndProgram{*this, "MayEndProgram", platform::Returns(true)};
};

LinkNeeds &Needs();

} // namespace boardlink
