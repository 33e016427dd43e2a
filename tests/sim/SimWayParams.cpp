/*
 * Simulates the WayBoard's parameter table: each value starts at three times its number, and
 * Handle answers 'j' requests with a 'J' built by Reply.
 */
#include "SimWayParams.h"

namespace sim {

SimWayParams::SimWayParams()
{
    for (std::size_t i = 0; i < Values.size(); ++i)
        Values[i] = std::int16_t(i * 3);
    Values[255] = 35;   // cm per degree
}

QByteArray SimWayParams::Reply(std::uint8_t number, std::int16_t value)
{
    // The value goes out as two little-endian bytes, so -2 becomes 0xFFFE and is sent as FE FF.
    const auto v = std::uint16_t(value);
    QByteArray p;
    p.append(char(number));
    p.append(char(v & 0xFF));
    p.append(char(v >> 8));
    return p;
}

bool SimWayParams::Handle(const SimFrame &f, const Sender &send)
{
    if (f.letter != 'j')
        return false;
    const QByteArray r = f.payload.left(4);
    Requests.push_back(r);
    // A short request is still recorded and counted as handled, but gets no reply.
    if (Silent || r.size() < 4)
        return true;
    const auto number = std::uint8_t(r[1]);
    // Mode 1 writes and then echoes the value; any mode other than 0 or 1 gets no answer.
    if (r[0] == 1)
        Values[number] = std::int16_t(std::uint16_t(std::uint8_t(r[2]) | (std::uint8_t(r[3]) << 8)));
    else if (r[0] != 0)
        return true;
    send('J', Reply(number, Values[number]));
    return true;
}

} // namespace sim
