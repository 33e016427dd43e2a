#pragma once

#include "SerialChannels.h"

#include <QObject>

#include <array>
#include <cstdint>

namespace hub {

// What the serial-channel window transfers, as the hub's poll reads it: the
// three switches (off until the hub's first paint restores the stored ones,
// then as the window's boxes set them) and the values they send (sliders at 0
// and no joystick read until the window is built, then as the window moves
// them). The window writes into it from its build on.
class TransferSwitches : public QObject {
    Q_OBJECT
public:
    const StoredSwitches &Get() const { return m_switches; }

    // The hub restores the stored switches once; later restores change nothing.
    void Restore(const StoredSwitches &stored)
    {
        if (m_switches.restored)
            return;
        m_switches = stored;
        m_switches.restored = true;
        emit Restored();
    }
    void SetSerialActive(bool on) { m_switches.serialActive = on; }
    void SetExternalActive(bool on) { m_switches.externalActive = on; }
    void SetExternalInsteadOfRC(bool on) { m_switches.externalInsteadOfRC = on; }

    // The twelve serial channels (An1..An12) as 'y' carries them.
    const SerialChannelRecord &SerialChannels() const { return m_channels; }
    void SetSerialChannels(const SerialChannelRecord &channels) { m_channels = channels; }
    // The four external-control sliders (ExAn1..ExAn4).
    const std::array<std::uint8_t, 4> &ExternSliders() const { return m_extern; }
    void SetExternSliders(const std::array<std::uint8_t, 4> &sliders) { m_extern = sliders; }
    // Every joystick the external rows use was read at the last read.
    bool JoystickAssignmentsValid() const { return m_assignmentsValid; }
    void SetJoystickAssignmentsValid(bool valid) { m_assignmentsValid = valid; }

signals:
    void Restored();

private:
    StoredSwitches m_switches;
    SerialChannelRecord m_channels{};
    std::array<std::uint8_t, 4> m_extern{};
    bool m_assignmentsValid = false;
};

} // namespace hub
