#pragma once

#include "link/protocol/FrameLink.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

// The motor controllers' settings, read through the HelmBoard with 'u'
// (answer 'U') and written with 'w' (answer 'W').
namespace settings {

constexpr int SBConfigBytes = 9;
constexpr std::uint8_t SBConfigBoard = 1;   // requests go through the HelmBoard
constexpr std::uint8_t SBDirectLinkAddress = 5;
constexpr int SBMotorCount = 16;

// Revision byte: low nibble 2 basic set, 6 extended set; 0x10 test tone off.
namespace sbrev {
constexpr std::uint8_t Basic = 2;
constexpr std::uint8_t Extended = 6;
constexpr std::uint8_t TestToneOff = 0x10;
constexpr std::uint8_t ExtendedFrom = 4;   // a revision byte from this on is the extended set
} // namespace sbrev

// Mask byte: which values a write takes. The value bytes follow bits 0..4.
namespace sbmask {
constexpr std::uint8_t PwmScaling = 0x01;
constexpr std::uint8_t CurrentLimit = 0x02;
constexpr std::uint8_t TempLimit = 0x04;
constexpr std::uint8_t CurrentScaling = 0x08;
constexpr std::uint8_t Config = 0x10;
constexpr std::uint8_t StartPwm = 0x20;
constexpr std::uint8_t RestoreDefaults = 0x40;
constexpr std::uint8_t StoreEeprom = 0x80;
} // namespace sbmask

// Configuration byte.
namespace sbcfg {
constexpr std::uint8_t Reverse = 0x01;
constexpr int StartPwmShift = 1;
constexpr std::uint8_t StartPwmBits = 0x0E;
constexpr std::uint8_t Freq10kHz = 0x10;        // extended set only
constexpr std::uint8_t FreeWheelOff = 0x20;     // extended set only
constexpr std::uint8_t TimingBits = 0xC0;       // extended set only
} // namespace sbcfg

// The timing list as the window shows it, and the configuration bits of each item.
inline const QStringList SBTimingItems{QStringLiteral("28°"), QStringLiteral("24°"), QStringLiteral("18°"),
                                       QStringLiteral("13°")};
constexpr std::array<std::uint8_t, 4> SBTimingBits{0x80, 0x00, 0x40, 0xC0};
int SBTimingIndex(std::uint8_t config);

// Payload of 'w'; bytes 2..10 of 'U'.
struct SBConfigRecord {
    std::uint8_t motor = 0;   // 0 all motors, 1..16 one
    std::uint8_t revision = sbrev::Basic;
    std::uint8_t mask = 0;
    std::uint8_t pwmScaling = 0;
    std::uint8_t currentLimit = 0;
    std::uint8_t tempLimit = 0;
    std::uint8_t currentScaling = 0;
    std::uint8_t config = 0;

    // (sum of bytes 1..7 + 0xAA) mod 256; a controller answers error 5 when it does not match.
    std::uint8_t CheckByte() const;
    std::array<std::uint8_t, SBConfigBytes> Bytes() const;
};

// What the settings window shows: the values, the six value boxes and the
// configuration rows.
struct SBSettings {
    int maxCurrent = 5;
    int tempLimit = 0;
    int pwmScaling = 0;
    int currentScaling = 0;
    int startPwm = 0;
    bool reverse = false;
    bool freq10kHz = false;
    bool freeWheelOff = false;
    bool testToneOff = false;
    int timing = 1;   // index in SBTimingItems
    // The value boxes, in the order of the mask bits 0..5.
    bool takePwmScaling = false;
    bool takeMaxCurrent = false;
    bool takeTempLimit = false;
    bool takeCurrentScaling = false;
    bool takeConfig = false;
    bool takeStartPwm = false;
    bool storeEeprom = true;

    std::uint8_t Mask() const;
    void SetMask(std::uint8_t mask);
};

// The record a write sends: `extended` as the last read found the controller;
// "Restore Defaults" sends its mask with the values all the same.
SBConfigRecord BuildSBConfigRecord(std::uint8_t motor, const SBSettings &s, bool extended, bool restoreDefaults);

// An answer 'U'.
struct SBReadReply {
    enum Kind { TooShort, Error, Incompatible, Settings };
    Kind kind = TooShort;
    int errorCode = 0;
    bool extended = false;
};
// Decodes `payload` into `s` (only for Settings: values, configuration rows
// of the set the controller has, and the boxes from the mask).
SBReadReply DecodeSBReadReply(boardlink::FramePayload payload, SBSettings &s);

// The controllers' error texts; 'U' knows one code more than 'W'.
QString SBErrorText(int code, char answer);

} // namespace settings
