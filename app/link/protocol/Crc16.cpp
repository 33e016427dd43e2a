/*
 * Builds the CRC-16/CCITT lookup table at compile time and applies it byte by byte, to one byte or
 * to a whole run.
 */
#include "Crc16.h"

#include <array>

namespace boardlink {
namespace {

constexpr std::array<std::uint16_t, 256> makeTable()
{
    std::array<std::uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
        std::uint16_t c = std::uint16_t(i << 8);
        // Each entry is the CRC of byte i alone, taken through eight shift steps with the
        // polynomial; the static_assert pins three of them.
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 0x8000) ? std::uint16_t((c << 1) ^ 0x1021) : std::uint16_t(c << 1);
        t[i] = c;
    }
    return t;
}

constexpr std::array<std::uint16_t, 256> kTable = makeTable();
static_assert(kTable[1] == 0x1021 && kTable[2] == 0x2042 && kTable[255] == 0x1EF0);

} // namespace

std::uint16_t Crc16CcittStep(std::uint8_t byte, std::uint16_t crc)
{
    // The running CRC's top byte XOR the new byte picks the entry, and the low byte moves up to
    // the top.
    return std::uint16_t(kTable[((crc >> 8) ^ byte) & 0xFF] ^ ((crc << 8) & 0xFFFF));
}

std::uint16_t Crc16Ccitt(const std::uint8_t *data, std::size_t size, std::uint16_t crc)
{
    // An empty run returns crc unchanged.
    for (std::size_t i = 0; i < size; ++i)
        crc = Crc16CcittStep(data[i], crc);
    return crc;
}

} // namespace boardlink
