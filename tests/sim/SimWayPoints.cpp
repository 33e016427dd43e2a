/*
 * Simulates the WayBoard's point store: Record builds point records for a test's own lists, and
 * Handle answers 'w' writes and 'x' reads against Points, with switches that silence, drop or
 * refuse answers.
 */
#include "SimWayPoints.h"
#include "SimBytes.h"

namespace sim {

QByteArray SimWayPoints::Record(std::int32_t lon, std::int32_t lat, std::int32_t altitude, std::uint8_t index,
                                std::uint8_t type)
{
    QByteArray r(kRecordSize, '\0');
    PutLe32(r, 0, lon);
    PutLe32(r, 4, lat);
    PutLe32(r, 8, altitude);
    r[kStatusAt] = 1;
    r[kIndexAt] = char(index);
    // Byte 19 holds the type; only the coordinates, status, index and type are set, the rest stay
    // zero.
    r[19] = char(type);
    return r;
}

bool SimWayPoints::Handle(const SimFrame &f, const Sender &send)
{
    if (f.letter != 'w' && f.letter != 'x')
        return false;
    Requests.push_back(f.payload);
    RequestLetters.push_back(f.letter);
    if (Silent)
        return true;
    if (f.letter == 'x') {
        if (f.payload.isEmpty())
            return true;
        const int index = std::uint8_t(f.payload[0]);
        QByteArray answer;
        if (Points.empty()) {
            // With no points, the read answers count 0, index 0 and a zeroed record, whatever
            // index was asked.
            answer = QByteArray(2 + kRecordSize, '\0');
        } else if (index >= 1 && index <= int(Points.size())) {
            answer.append(char(Points.size()));
            answer.append(char(index));
            answer.append(Points[std::size_t(index - 1)]);
        } else {
            return true;   // no such point: no answer
        }
        // A RepeatReadAnswers of 0 sends nothing; 3 sends the same 'X' three times.
        for (int i = 0; i < RepeatReadAnswers; ++i)
            send('X', answer);
        return true;
    }
    if (f.payload.size() < kRecordSize)
        return true;
    const QByteArray point = f.payload.left(kRecordSize);
    const int status = std::uint8_t(point[kStatusAt]);
    // Status 0 clears the list whatever index the record carries.
    if (status == 0) {
        Points.clear();
        send('W', QByteArray(1, '\0'));
        return true;
    }
    if (status != 1)
        return true;
    const int index = std::uint8_t(point[kIndexAt]);
    // Full only blocks a new index past the end while 201 points are held; rewriting a held point
    // still succeeds.
    if (AnswerFull || (index > int(Points.size()) && int(Points.size()) >= kCapacity)) {
        send('W', QByteArray(1, char(kFull)));
        return true;
    }
    // Indices are 1-based: with 3 points held, only 1 to 4 are accepted, 4 appending and 1 to 3
    // overwriting.
    if (index < 1 || index > int(Points.size()) + 1)
        return true;   // out of order: ignored
    if (index == int(Points.size()) + 1)
        Points.push_back(point);
    else
        Points[std::size_t(index - 1)] = point;
    // A dropped acknowledgement still stores the point, so a repeated write lands as an overwrite.
    if (DropAcks > 0) {
        --DropAcks;
        return true;
    }
    send('W', QByteArray(1, char(index)));
    return true;
}

} // namespace sim
