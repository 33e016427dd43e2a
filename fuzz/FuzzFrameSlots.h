#pragma once

// What the frame-receiver fuzz targets check of every payload a subscriber gets.

#include "FuzzSupport.h"

#include "link/protocol/FrameLink.h"

#include <cstddef>

namespace fuzz {

// A decoder must stay inside the receive slot its payload lies in.
inline void CheckInSlot(const boardlink::FrameLink &link, boardlink::FramePayload p)
{
    FUZZ_CHECK(p.size >= 0 && p.size <= boardlink::kReceiveSlotSize);
    if (p.size == 0)
        return;
    const std::uint8_t *first = &link.ReceiveSlots[0][0];
    FUZZ_CHECK(p.data >= first);
    const std::ptrdiff_t at = p.data - first;
    const std::ptrdiff_t slot = at / boardlink::kReceiveSlotSize;
    FUZZ_CHECK(slot < boardlink::kReceiveSlots);
    FUZZ_CHECK(at + p.size <= (slot + 1) * boardlink::kReceiveSlotSize);
}

} // namespace fuzz
