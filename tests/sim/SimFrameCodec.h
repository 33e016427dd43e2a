#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>

// The boards' side of the text frame, kept apart from the program's codec so
// that a fault shared by sender and receiver cannot pass unseen:
//   "#", 'a' + address, letter, payload (each 6 bits of it as '=' + value,
//   zero-filled to whole 3-byte groups), two check characters, three CRs.
namespace sim {

struct SimFrame {
    char letter = 0;
    std::uint8_t address = 0;
    QByteArray payload;   // whole groups: the zero fill of the last one included
};

QByteArray EncodeFrame(char letter, std::uint8_t address, const QByteArray &payload);

// The two check characters over `text` (from the '#' to the last payload character).
QByteArray CheckCharacters(const QByteArray &text);

// A packet is the text between '#' and the first CR, without either. Empty
// when the check characters are wrong, the payload is not whole groups or a
// payload character lies outside '='..'|'.
std::optional<SimFrame> ParsePacket(const QByteArray &packet);

} // namespace sim
