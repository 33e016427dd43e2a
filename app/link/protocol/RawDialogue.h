#pragma once

#include <functional>

class QObject;

namespace boardlink {

// The one program-wide mark of a raw dialogue on the port (the bootloader
// dialogue of an update or of the Lens-Board data, in-system programming,
// Jeti/HoTT hand-over, the GSM modem). Every command that takes the port
// asks RawDialogueActive() first and does nothing while it is set.
bool RawDialogueActive();

// Calls `onChange` with the new state when the mark comes and when it goes,
// for as long as `context` lives: windows hold the controls that would take
// the port (speed, port choice) while a dialogue runs.
void WatchRawDialogue(QObject *context, std::function<void(bool active)> onChange);

// Sets the mark for its lifetime; nests. Leaving by any way, an exception
// included, clears it.
class RawDialogueScope {
public:
    RawDialogueScope();
    ~RawDialogueScope();
    RawDialogueScope(const RawDialogueScope &) = delete;
    RawDialogueScope &operator=(const RawDialogueScope &) = delete;
};

} // namespace boardlink
