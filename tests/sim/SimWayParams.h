#pragma once

#include "SimFrameCodec.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace sim {

// The WayBoard's numbered parameters 0..255 (255 the temperature
// compensation), answering
//   'j' [0, number, value LE] -> 'J' [number, value LE]   (read)
//   'j' [1, number, value LE] -> stores it, 'J' [number, value LE]
// Every request is kept as its four bytes.
class SimWayParams {
public:
    using Sender = std::function<void(char letter, const QByteArray &payload)>;

    SimWayParams();

    std::array<std::int16_t, 256> Values{};
    bool Silent = false;
    std::vector<QByteArray> Requests;

    static QByteArray Reply(std::uint8_t number, std::int16_t value);

    // Handles 'j'; false for any other letter.
    bool Handle(const SimFrame &f, const Sender &send);
};

} // namespace sim
