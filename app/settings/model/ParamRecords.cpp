/*
 * Computes a CRC-16 over every byte of a parameter set, starting from 0xFFFF.
 */
#include "ParamRecords.h"

#include "link/protocol/Crc16.h"

namespace settings {

std::uint16_t ParamSetCrc(const ParamSet &set)
{
    std::uint16_t crc = 0xFFFF;
    for (std::uint8_t b : set)
        crc = boardlink::Crc16CcittStep(b, crc);
    return crc;
}

} // namespace settings
