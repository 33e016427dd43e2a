#pragma once

#include <QObject>

namespace settings {

// The hub's switch of the motor controllers' selector: off while the hub
// talks to one controller directly, which also selects "ALL". The motor
// settings window follows it from its first show on.
class MotorSelectorSwitch : public QObject {
    Q_OBJECT
public:
    void SetEnabled(bool on)
    {
        m_enabled = on;
        if (!on)
            m_allSelected = true;
        emit Switched(on);
    }
    bool Enabled() const { return m_enabled; }
    // Switched off at least once: "ALL" was selected then.
    bool AllSelected() const { return m_allSelected; }

signals:
    void Switched(bool on);

private:
    bool m_enabled = true;
    bool m_allSelected = false;
};

} // namespace settings
