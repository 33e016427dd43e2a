#pragma once

#include "SimFrameCodec.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <vector>

namespace sim {

// The WayBoard's point list, as the mission exchange fills and reads it:
//   'w' [30-byte point, status at 12, index at 18]
//       status 1: stores the point at its index (the next one, or one already
//       held again), 'W' [index]; a full list answers 'W' [254];
//       status 0: clears the list, 'W' [0]
//   'x' [index, 0, 0] -> 'X' [count, index, 30-byte point]; an empty list
//       answers count 0, index 0 and a zero point.
// Every 'w' and 'x' payload is kept in Requests.
class SimWayPoints {
public:
    using Sender = std::function<void(char letter, const QByteArray &payload)>;

    static constexpr int kCapacity = 201;
    static constexpr int kRecordSize = 30;
    static constexpr int kStatusAt = 12;
    static constexpr int kIndexAt = 18;
    static constexpr std::uint8_t kFull = 254;

    std::vector<QByteArray> Points;     // 30 bytes each, in index order
    std::vector<QByteArray> Requests;   // 'w' and 'x' payloads, as received
    std::vector<char> RequestLetters;

    // Switches.
    int DropAcks = 0;            // the next so many points are stored without an answer
    bool AnswerFull = false;     // every point is answered with 254 and not stored
    bool Silent = false;         // 'w' and 'x' get no answer and change nothing
    int RepeatReadAnswers = 1;   // how often each 'X' goes out

    // A point record (longitude, latitude in 1e-7 degrees, the rest zero but
    // status 1, the index and the type) for lists set up by a test.
    static QByteArray Record(std::int32_t lon, std::int32_t lat, std::int32_t altitude, std::uint8_t index,
                             std::uint8_t type);

    // Handles 'w' and 'x'; false for any other letter.
    bool Handle(const SimFrame &f, const Sender &send);
};

} // namespace sim
