#pragma once

// The simulated WayBoard's card for the benchmarks: a file of random bytes
// and the link open on the simulated boards' pseudo-terminal.
#include "link/protocol/FrameLink.h"

#include "../support/FakeLinkEnvironment.h"
#include "SimBoards.h"

#include <QByteArray>
#include <QRandomGenerator>

namespace bench {

inline QByteArray RandomBytes(int size, quint32 seed)
{
    QByteArray bytes(size, '\0');
    QRandomGenerator gen(seed);
    for (char &c : bytes)
        c = char(gen.bounded(256));
    return bytes;
}

// Opens `link` at `baud` on the port of `sim`, through `env`.
inline bool OpenLinkOn(sim::SimBoards &sim, FakeLinkEnvironment &env, boardlink::FrameLink &link, int baud)
{
    env.port = sim.DevicePath();
    link.ComPort1.SetPort(env.port);
    link.ComPort1.SetCustomBaudRate(baud);
    link.ComPort1.SetBaudRate(platform::BaudRate::brCustom);
    return link.ComPort1.Open();
}

} // namespace bench
