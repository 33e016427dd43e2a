#pragma once

#include <functional>

// Waits that keep the user interface alive. Everything in this program runs on
// the one UI thread; a wait for a board is a loop that keeps processing events,
// so timers, received frames and clicks go on meanwhile.
namespace platform {

// Waits about `ms` milliseconds (scaled by the delay scale) while processing
// events. Returns early once the program is terminating.
void Delay(int ms);

// Delay(ms) that ends as soon as `done` holds; `done` is checked before the
// wait and after every event processed. Returns whether it held.
bool DelayUntil(int ms, const std::function<bool()> &done);

// DelayUntil(ms, done) on the clock alone: for the time bytes take on a line,
// which the delay scale of the tests does not shorten.
bool WaitRealTime(int ms, const std::function<bool()> &done);

// Processes all pending events once (the classic "ProcessMessages").
void ProcessMessages();

// Processes events until `done` holds or the program is terminating (a modal
// window's loop). `done` is checked after every event and at least every
// few tenths of a second.
void WaitUntil(const std::function<bool()> &done);

// Program-wide "terminating" mark: set when the program closes; every wait ends.
bool Terminating();
void SetTerminating(bool on);

// Test seam: every Delay() waits ms * scale. 1.0 in the program.
void SetDelayScale(double scale);
double DelayScale();
// A time-out of `ms` as the delay scale makes it (at least 1 ms), for waits
// that others run (network requests).
int ScaledMs(int ms);

// Busy cursor, nested like the classic StartWait/StopWait pairs.
void StartWait();
void StopWait();

} // namespace platform
