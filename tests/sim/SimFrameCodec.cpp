/*
 * Encodes and parses the boards' text frames. The payload is spread over characters six bits at a
 * time, most significant bit first, each offset from '=', and two check characters close the
 * frame. EncodeFrame builds the whole frame with its three CRs; ParsePacket takes the text between
 * '#' and the first CR, checks the check characters over '#' plus that text, then decodes it.
 */
#include "SimFrameCodec.h"

namespace sim {

namespace {

constexpr int kZeroChar = '=';       // the character of the 6-bit value 0
constexpr int kBitsPerChar = 6;
constexpr int kCharsPerGroup = 4;    // 4 characters carry one 3-byte group
constexpr int kBytesPerGroup = 3;
constexpr unsigned kCheckModulus = 4096;

// Bit `index` of `bytes`, most significant bit of each byte first; bits past
// the end read as 0, which is the zero fill of the last group.
int bitAt(const QByteArray &bytes, qsizetype index)
{
    const qsizetype byte = index / 8;
    if (byte >= bytes.size())
        return 0;
    return (std::uint8_t(bytes[byte]) >> (7 - index % 8)) & 1;
}

QByteArray encodePayload(const QByteArray &payload)
{
    // Rounds up to whole groups: a 5-byte payload makes 2 groups, 8 characters, with the missing
    // bits zero-filled.
    const qsizetype groups = (payload.size() + kBytesPerGroup - 1) / kBytesPerGroup;
    QByteArray text;
    qsizetype bit = 0;
    for (qsizetype ch = 0; ch < groups * kCharsPerGroup; ++ch) {
        int value = 0;
        for (int k = 0; k < kBitsPerChar; ++k)
            value = value * 2 + bitAt(payload, bit++);
        text.append(char(kZeroChar + value));
    }
    return text;
}

std::optional<QByteArray> decodePayload(const char *text, qsizetype length)
{
    // The byte count follows from the character count: 8 characters give 6 bytes.
    QByteArray bytes(length / kCharsPerGroup * kBytesPerGroup, '\0');
    qsizetype bit = 0;
    for (qsizetype i = 0; i < length; ++i) {
        const int value = int(std::uint8_t(text[i])) - kZeroChar;
        if (value < 0 || value >= (1 << kBitsPerChar))
            return std::nullopt;
        for (int k = kBitsPerChar - 1; k >= 0; --k, ++bit)
            if ((value >> k) & 1)
                bytes[bit / 8] = char(std::uint8_t(bytes[bit / 8]) | (0x80 >> (bit % 8)));
    }
    return bytes;
}

} // namespace

QByteArray CheckCharacters(const QByteArray &text)
{
    // Sum of all byte values modulo 4096, written as two 6-bit digits, high first: a sum of 4100
    // wraps to 4, giving '=' and 'A'.
    unsigned sum = 0;
    for (char c : text)
        sum += std::uint8_t(c);
    sum %= kCheckModulus;
    QByteArray check;
    check.append(char(kZeroChar + sum / 64));
    check.append(char(kZeroChar + sum % 64));
    return check;
}

QByteArray EncodeFrame(char letter, std::uint8_t address, const QByteArray &payload)
{
    QByteArray frame;
    frame.append('#');
    // The address is sent as 'a' plus its number, so address 1 becomes 'b'.
    frame.append(char('a' + address));
    frame.append(letter);
    frame.append(encodePayload(payload));
    frame.append(CheckCharacters(frame));
    frame.append("\r\r\r");
    return frame;
}

std::optional<SimFrame> ParsePacket(const QByteArray &packet)
{
    // address, letter, whole groups, two check characters
    const qsizetype payloadChars = packet.size() - 4;
    // Address, letter and two check characters take four; the rest must be whole groups, e.g. a
    // 12-character packet carries 8 payload characters.
    if (payloadChars < 0 || payloadChars % kCharsPerGroup != 0)
        return std::nullopt;
    const QByteArray body = packet.left(packet.size() - 2);
    if (CheckCharacters(QByteArray(1, '#') + body) != packet.right(2))
        return std::nullopt;
    std::optional<QByteArray> payload = decodePayload(packet.constData() + 2, payloadChars);
    if (!payload)
        return std::nullopt;
    SimFrame f;
    f.address = std::uint8_t(std::uint8_t(packet[0]) - 'a');
    f.letter = packet[1];
    f.payload = *payload;
    return f;
}

} // namespace sim
