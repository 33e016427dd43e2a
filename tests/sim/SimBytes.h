#pragma once

#include <QByteArray>

#include <cstdint>

namespace sim {

// Little-endian fields, as the boards write their records.
inline void PutLe16(QByteArray &b, int at, std::uint16_t v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

inline void PutLe32(QByteArray &b, int at, std::uint32_t v)
{
    PutLe16(b, at, std::uint16_t(v & 0xFFFF));
    PutLe16(b, at + 2, std::uint16_t(v >> 16));
}

} // namespace sim
