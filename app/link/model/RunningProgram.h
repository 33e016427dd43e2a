#pragma once

#include <QString>

namespace boardlink {

// What the online versions window asks of the running program: its caption,
// which names its version, and a place for the date of the last check. The
// main window keeps both; the online versions window knows only this.
class RunningProgram {
public:
    virtual ~RunningProgram() = default;

    virtual QString RunningCaption() const = 0;
    // Days since 1899-12-30, kept with the main window's stored values.
    virtual void StoreLastUpdateCheck(double days) = 0;
};

} // namespace boardlink
