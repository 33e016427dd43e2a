#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

// The JetiBox screen dialogue: while the HelmBoard runs as a JetiBox terminal
// it sends raw screens (0xFE, 32 display bytes, 0xFF) and expects one key
// byte after each.
namespace hub {

constexpr char kJetiScreenStart = char(0xFE);
constexpr char kJetiScreenStop = char(0xFF);
constexpr int kJetiLineChars = 16;
constexpr int kJetiScreenBytes = 2 * kJetiLineChars;

// Key bytes.
constexpr std::uint8_t kJetiKeyUp = 0xD0;
constexpr std::uint8_t kJetiKeyRight = 0xE0;
constexpr std::uint8_t kJetiKeyLeft = 0x70;
constexpr std::uint8_t kJetiKeyDown = 0xB0;
constexpr std::uint8_t kJetiKeyNone = 0xF0;

// The two 16-character lines of a screen (the bytes between start and stop).
// 0x7E shows as ">", 0x7F as "<"; a shorter screen is padded with blanks, a
// longer one cut after 32 bytes.
std::array<QString, 2> JetiScreenLines(const QByteArray &screen);

} // namespace hub
