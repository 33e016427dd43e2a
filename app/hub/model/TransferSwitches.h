#pragma once

#include "SerialChannels.h"

#include <QObject>

namespace hub {

// The serial-channel window's three transfer switches as the hub's poll reads
// them: off until the hub's first paint restores the stored ones, then as the
// window's boxes set them. The window follows it from its build on.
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

signals:
    void Restored();

private:
    StoredSwitches m_switches;
};

} // namespace hub
