/*
 * Turns a board's version answer into the status window's text. Parse copies the first seven
 * payload bytes into a StatusRecord, and the line and text functions read fixed bytes of it: 0, 1
 * and 4 for the version, 5 and 6 for the error bits. Debug text frames take a parallel path.
 * DebugTextRecord::Parse splits off the flag byte, DebugTextLine builds the console bytes behind
 * the sender's prefix, and DebugTextColorOf picks the colour from the same flags.
 */
#include "StatusReport.h"

#include "platform/Cp1252.h"

#include <cstring>

namespace hub {

std::optional<StatusRecord> StatusRecord::Parse(boardlink::FramePayload p)
{
    // Shorter payloads give no record; longer ones are cut to kSize, so any byte after the seventh
    // is ignored.
    if (p.size < kSize)
        return std::nullopt;
    StatusRecord r;
    std::memcpy(r.bytes.data(), p.data, kSize);
    return r;
}

QString StatusVersionLine(const StatusRecord &r)
{
    // The patch letter as an 8-bit character, like "%c" would print it.
    const char patch = char(std::uint8_t('a' + r.bytes[4]));
    // Byte 1 is padded to two digits: bytes[0] = 2, bytes[1] = 5 and bytes[4] = 1 give "Version
    // 2.05b".
    return QStringLiteral("Version %1.%2").arg(r.bytes[0]).arg(r.bytes[1], 2, 10, QLatin1Char('0'))
           + platform::FromCp1252(QByteArrayView(&patch, 1));
}

QString StatusErrorCodeLine(const StatusRecord &r)
{
    // Each byte becomes two upper-case hex digits, so 0x8 prints as 08 and 0xab as AB.
    const auto hex = [](std::uint8_t b) { return QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper(); };
    return QStringLiteral("Errorcodes: 0x") + hex(r.bytes[5]) + QStringLiteral(" 0x") + hex(r.bytes[6]);
}

namespace {

const char *const kHelmByte5[8] = {
    "- Hardware: Gyro NICK error",
    "- Hardware: Gyro ROLL error",
    "- Hardware: Gyro YAW error",
    "- Hardware: Acc NICK error",
    "- Hardware: Acc ROLL error",
    "- Hardware: Acc Z error (HelmBoard installed upside down ?)",
    "- Hardware: Pressure sensor error",
    "- Carefree control error/not possible (compass okay?, Orientation = 0 ?)",
};

const char *const kHelmByte6[8] = {
    "- I2C bus error (check I2C connections)",
    "- Spin-Board missing (check connections & mixer setup)",
    "- SPI communication error. No data from Way-Board",
    "- no receiver signal",
    "- Mixer setup error (check mixervalues)",
    "- No receiver voltage",
    "- Acc not calibrated",
    "- undefined",
};

const char *const kWayByte5[6] = {
    "- SPI: no data from Helm-Board",
    "- no data from NorthBoard",
    "- Helm-Board software incompatible",
    "- NorthBoard software incompatible",
    "- no data from ZUZUR",
    "- invalid compass value (NorthBoard not calibrated ?)",
};

void addBits(QStringList &out, std::uint8_t bits, const char *const *texts, int count)
{
    // Bit i selects texts[i], and bits at or above count are not looked at: bits 0x41 with count 6
    // add only the first text.
    for (int i = 0; i < count; ++i)
        if (bits & (1u << i))
            out << QString::fromLatin1(texts[i]);
}

} // namespace

QStringList StatusErrorTexts(std::uint8_t target, const StatusRecord &r)
{
    QStringList out;
    if (target == boardlink::HelmBoard) {
        addBits(out, r.bytes[5], kHelmByte5, 8);
        addBits(out, r.bytes[6], kHelmByte6, 8);
    } else if (target == boardlink::WayBoard) {
        // Byte 6 is not read for this board, and the count of 6 skips bits 6 and 7 of byte 5.
        addBits(out, r.bytes[5], kWayByte5, 6);
    }
    return out;
}

std::optional<DebugTextRecord> DebugTextRecord::Parse(boardlink::FramePayload p)
{
    if (p.size < 1)
        return std::nullopt;
    DebugTextRecord r;
    r.flags = p[0];
    // The text starts after the flag byte; with a one-byte payload max is 0 and the text stays
    // empty without reading past the payload.
    const char *text = reinterpret_cast<const char *>(p.data + 1);
    const int max = p.size - 1;
    int n = 0;
    // Stops at the first zero byte or at the payload's end, whichever comes first, so the text
    // needs no terminator.
    while (n < max && text[n] != 0)
        ++n;
    r.text = QByteArray(text, n);
    return r;
}

const char *DebugTextPrefix(std::uint8_t address)
{
    switch (address) {
    case 1: return "HB";
    case 2: return "WB";
    case 3: return "NorthBoard";
    case 4: return "RIVOR";
    case 5: return "SB";
    default: return "???";
    }
}

QByteArray DebugTextLine(std::uint8_t address, const DebugTextRecord &r)
{
    QByteArray line;
    // Room for the prefix, the two bytes of ": " and the two of the line end.
    line.reserve(int(std::strlen(DebugTextPrefix(address))) + 4 + r.text.size());
    line.append(DebugTextPrefix(address));
    line.append(": ");
    line.append(r.text);
    if (!r.NoLineEnd())
        line.append("\n\r");
    return line;
}

DebugTextColor DebugTextColorOf(std::uint8_t flags)
{
    // Tested in this order, so flags 0x06 give Yellow and 0x0A give LightRed; bit 0 plays no part
    // in the colour.
    if (flags & 0x04)
        return DebugTextColor::Yellow;
    if (flags & 0x02)
        return DebugTextColor::LightRed;
    if (flags & 0x08)
        return DebugTextColor::Lime;
    return DebugTextColor::White;
}

} // namespace hub
