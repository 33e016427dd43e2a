#pragma once

#include "link/protocol/FrameLink.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

// What the status window makes of a board's version answer, without widgets.
namespace hub {

// The first seven bytes of a version record: all the status window shows.
struct StatusRecord {
    static constexpr int kSize = 7;
    std::array<std::uint8_t, kSize> bytes{};
    static std::optional<StatusRecord> Parse(boardlink::FramePayload p);
};

// "Version 2.05b"
QString StatusVersionLine(const StatusRecord &r);
// "Errorcodes: 0x21 0x08"
QString StatusErrorCodeLine(const StatusRecord &r);
// The texts (untranslated keys) of the set error bits, bit 0 first: bytes 5
// and 6 for the HelmBoard (1), bits 0..5 of byte 5 for the WayBoard (2),
// none for other boards.
QStringList StatusErrorTexts(std::uint8_t target, const StatusRecord &r);

// Debug texts of the boards (payload of '0'): flags, then 8-bit text.
struct DebugTextRecord {
    std::uint8_t flags = 0;
    QByteArray text;   // Windows-1252, up to the first zero byte or the payload's end
    bool NoLineEnd() const { return flags & 0x01; }
    static std::optional<DebugTextRecord> Parse(boardlink::FramePayload p);
};

// Prefix of the sending board: "HB", "WB", "NorthBoard", "RIVOR", "SB", "???".
const char *DebugTextPrefix(std::uint8_t address);
// The bytes the console prints: prefix, ": ", text and "\n\r" unless bit 0.
QByteArray DebugTextLine(std::uint8_t address, const DebugTextRecord &r);
// The colour the board chose (yellow before light red before lime); none: white.
enum class DebugTextColor { White, Yellow, LightRed, Lime };
DebugTextColor DebugTextColorOf(std::uint8_t flags);

} // namespace hub
