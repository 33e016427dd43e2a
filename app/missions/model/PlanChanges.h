#pragma once

// Whether the mission list holds points that no file has: every change of
// the points sets it; a save, a load the list shows unchanged, or a complete
// read of the WayBoard's list clears it.
namespace missions {

class PlanChanges {
public:
    void Changed() { m_unsaved = true; }
    void Saved() { m_unsaved = false; }
    // Emptying the list now would lose planned points.
    bool WouldLose(int pointCount) const { return m_unsaved && pointCount > 0; }

private:
    bool m_unsaved = false;
};

} // namespace missions
