#pragma once

#include <optional>

// The aircraft's last position with a GPS fix (an OSD record whose WB_Flags
// has bit 7 set) in this run of the program. Nothing before the first such
// record: a stored or default position is never taken for the aircraft.
namespace nav {

struct Fix {
    double lat = 0, lon = 0;
    int altitude = 0;   // m, as the OSD panel shows it
};

class LastFix {
public:
    void Record(const Fix &fix) { m_fix = fix; }
    void Forget() { m_fix.reset(); }
    const std::optional<Fix> &Get() const { return m_fix; }

private:
    std::optional<Fix> m_fix;
};

// The program's one holder, filled by the map window's OSD decoder.
LastFix &ProgramLastFix();

} // namespace nav
