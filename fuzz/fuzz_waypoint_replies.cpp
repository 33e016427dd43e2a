// The WayBoard's answers 'X' (a point of its list) as a read-back takes them:
// a run of answers into one read-back, the loop asking for the next point
// whenever the one asked for came.
//
// Input: a sequence of answers, each one byte of length (bit 7: a new
// read-back starts before it; bits 0..6 the length) and that many bytes.
//
// Checks: only the answer to the point asked for (or a count of 0) is taken;
// counts and indices stay within a list; a point is added at most once per
// index in a row; the payload is only read inside its own buffer.

#include "FuzzSupport.h"

#include "missions/model/WaypointExchange.h"

#include <algorithm>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    missions::ReadBackState state;
    state.Start();
    std::vector<std::uint8_t> payload;
    int lastAdded = -1;
    for (std::size_t at = 0; at < size;) {
        const std::uint8_t head = data[at++];
        const std::size_t n = std::min<std::size_t>(head & 0x7F, size - at);
        // A copy of its own, exactly as long: reading past it shows.
        payload.assign(data + at, data + at + n);
        at += n;
        if (head & 0x80) {
            state.Start();
            lastAdded = -1;
        }
        const std::uint8_t wanted = state.Wanted;
        const std::uint8_t lastIndex = state.LastReadBackIndex;
        const std::optional<missions::ReadBackState::Step> step =
            state.Take(payload.empty() ? nullptr : payload.data(), int(payload.size()));
        if (!step)
            continue;
        FUZZ_CHECK(payload.size() >= 32);
        FUZZ_CHECK(state.ReceivedCount <= missions::kMaxPoints && state.ReceivedIndex <= missions::kMaxPoints);
        FUZZ_CHECK(state.ReceivedIndex == wanted || state.ReceivedCount == 0);
        FUZZ_CHECK(step->restart == (state.ReceivedIndex == 1));
        if (step->point) {
            FUZZ_CHECK(state.ReceivedCount != 0);
            FUZZ_CHECK(state.ReceivedIndex != lastIndex || step->restart);
            FUZZ_CHECK(int(state.ReceivedIndex) != lastAdded || step->restart);
            FUZZ_CHECK(state.LastReadBackIndex == state.ReceivedIndex);
            FUZZ_CHECK(step->point->Bytes() == QByteArray(reinterpret_cast<const char *>(payload.data()) + 2, 30));
            lastAdded = state.ReceivedIndex;
        }
        // The loop asks for the next point once the wanted one came.
        if (state.ReceivedIndex == wanted)
            ++state.Wanted;
    }
    return 0;
}
