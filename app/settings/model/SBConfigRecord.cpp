/*
 * Converts spin-board settings to and from their wire records. BuildSBConfigRecord packs
 * SBSettings into a record's revision, mask and configuration bits, and Bytes serializes that
 * record with a check byte at the end. DecodeSBReadReply unpacks a read answer back into
 * SBSettings, using SetMask so that a read followed by a write sends the same selection.
 * SBErrorText turns an answer's error code into text.
 */
#include "SBConfigRecord.h"

#include "platform/TextFormat.h"

#include <algorithm>

namespace settings {

int SBTimingIndex(std::uint8_t config)
{
    const auto bits = std::uint8_t(config & sbcfg::TimingBits);
    // Timing bits that match no table entry give SBTimingBits.size(), and BuildSBConfigRecord's
    // range check then adds no timing bits.
    return int(std::find(SBTimingBits.begin(), SBTimingBits.end(), bits) - SBTimingBits.begin());
}

std::uint8_t SBConfigRecord::CheckByte() const
{
    // The sum wraps modulo 256 and leaves out the motor byte.
    return std::uint8_t(revision + mask + pwmScaling + currentLimit + tempLimit + currentScaling + config + 0xAA);
}

std::array<std::uint8_t, SBConfigBytes> SBConfigRecord::Bytes() const
{
    return {motor, revision, mask, pwmScaling, currentLimit, tempLimit, currentScaling, config, CheckByte()};
}

std::uint8_t SBSettings::Mask() const
{
    const bool bits[] = {takePwmScaling, takeMaxCurrent, takeTempLimit, takeCurrentScaling, takeConfig, takeStartPwm};
    std::uint8_t m = 0;
    // Flag i sets bit i, so takePwmScaling with takeConfig gives 0x11 before the store bit is
    // added.
    for (int i = 0; i < 6; ++i)
        if (bits[i])
            m |= std::uint8_t(1u << i);
    if (storeEeprom)
        m |= sbmask::StoreEeprom;
    return m;
}

void SBSettings::SetMask(std::uint8_t mask)
{
    // The answer's bits mean what they mean in a write, so a read followed by
    // a write takes the same values.
    takePwmScaling = mask & sbmask::PwmScaling;
    takeMaxCurrent = mask & sbmask::CurrentLimit;
    takeTempLimit = mask & sbmask::TempLimit;
    takeCurrentScaling = mask & sbmask::CurrentScaling;
    takeConfig = mask & sbmask::Config;
    takeStartPwm = mask & sbmask::StartPwm;
}

SBConfigRecord BuildSBConfigRecord(std::uint8_t motor, const SBSettings &s, bool extended, bool restoreDefaults)
{
    SBConfigRecord r;
    r.motor = motor;
    r.revision = sbrev::Basic;
    r.pwmScaling = std::uint8_t(s.pwmScaling);
    r.currentLimit = std::uint8_t(s.maxCurrent);
    r.tempLimit = std::uint8_t(s.tempLimit);
    r.currentScaling = std::uint8_t(s.currentScaling);
    // The start PWM is shifted into its field, and any bits outside StartPwmBits are dropped.
    r.config = std::uint8_t((s.startPwm << sbcfg::StartPwmShift) & sbcfg::StartPwmBits);
    if (s.reverse)
        r.config |= sbcfg::Reverse;
    if (extended) {
        r.revision = sbrev::Extended;
        if (s.testToneOff)
            r.revision |= sbrev::TestToneOff;
        if (s.freq10kHz)
            r.config |= sbcfg::Freq10kHz;
        if (s.freeWheelOff)
            r.config |= sbcfg::FreeWheelOff;
        // A timing of -1, or an index outside the table, adds no timing bits.
        if (s.timing >= 0 && s.timing < int(SBTimingBits.size()))
            r.config |= SBTimingBits[std::size_t(s.timing)];
    }
    // Restoring defaults replaces the whole mask, but the setting values are still packed.
    r.mask = restoreDefaults ? sbmask::RestoreDefaults : s.Mask();
    return r;
}

SBReadReply DecodeSBReadReply(boardlink::FramePayload a, SBSettings &s)
{
    SBReadReply r;
    // A zero result byte means an error whose code is in byte 1.
    if (a.size >= 2 && a[0] == 0) {
        r.kind = SBReadReply::Error;
        r.errorCode = a[1];
        return r;
    }
    // result, error, then the record up to its configuration byte
    if (a.size < 2 + SBConfigBytes - 1)
        return r;
    const std::uint8_t revision = a[3];
    const int nibble = revision & 0x0F;
    if (nibble != sbrev::Basic && nibble != sbrev::Extended) {
        r.kind = SBReadReply::Incompatible;
        return r;
    }
    r.kind = SBReadReply::Settings;
    // The low nibble selects a known layout, while the extended fields depend on the whole byte
    // reaching ExtendedFrom.
    r.extended = revision >= sbrev::ExtendedFrom;
    const std::uint8_t config = a[9];
    s.maxCurrent = a[6];
    s.tempLimit = a[7];
    s.pwmScaling = a[5];
    s.currentScaling = a[8];
    s.reverse = config & sbcfg::Reverse;
    s.startPwm = (config & sbcfg::StartPwmBits) >> sbcfg::StartPwmShift;
    // A basic reply leaves the extended fields in s as they were.
    if (r.extended) {
        s.freeWheelOff = config & sbcfg::FreeWheelOff;
        s.testToneOff = revision & sbrev::TestToneOff;
        s.freq10kHz = config & sbcfg::Freq10kHz;
        s.timing = SBTimingIndex(config);
    }
    s.SetMask(a[4]);
    return r;
}

QString SBErrorText(int code, char answer)
{
    static const char *const kTexts[] = {
        "Motor is running - please stop for configuration",
        "Motor not present or disabled in mixer settings.",
        "Spin-Board hardware has no configuration support.",
        "Software of Spin-Board not compatible.",
        "Communication checksum error.",
        "Reading data from 'ALL' is not possible.",
    };
    // Code 6 is known only for 'U' answers; in any other answer it becomes "Unknown error no. 6".
    const int known = answer == 'U' ? 6 : 5;
    if (code >= 1 && code <= known)
        return QString::fromLatin1(kTexts[code - 1]);
    return platform::FormatText(QStringLiteral("Unknown error no. %d"), {(long long)code});
}

} // namespace settings
