#pragma once

#include <cstddef>
#include <cstdint>

namespace boardlink {

// One byte of CRC-16/CCITT (polynomial 0x1021, most significant bit first,
// table-driven). Started with 0xFFFF and without a final XOR a run over a
// byte sequence gives CRC-16/CCITT-FALSE ("123456789" -> 0x29B1).
std::uint16_t Crc16CcittStep(std::uint8_t byte, std::uint16_t crc);

// The CRC over a whole byte run, started with `crc`.
std::uint16_t Crc16Ccitt(const std::uint8_t *data, std::size_t size, std::uint16_t crc = 0xFFFF);

} // namespace boardlink
