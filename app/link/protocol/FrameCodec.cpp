/*
 * Encodes and decodes the board link's text frames. BuildFrame writes the header, the six-bit
 * payload groups and the check characters. On the receiving side a packet is checked with
 * CheckFrameChecksum, and DecodeFramePayload turns its groups back into bytes.
 */
#include "FrameCodec.h"

#include <algorithm>

namespace boardlink {

void AppendCheckCharacters(const char *frame, int count, char *out2)
{
    unsigned sum = 0;
    for (int i = 0; i < count; ++i)
        sum += static_cast<unsigned char>(frame[i]);
    // The sum of all characters from '#' on, modulo 4096, splits into two six-bit halves offset by
    // '='. "#aX" sums 35+97+88 = 220, giving '=' + 3 = '@' and '=' + 28 = 'Y'.
    sum %= 4096;
    out2[0] = char('=' + (sum >> 6));
    out2[1] = char('=' + (sum & 0x3F));
}

int BuildFrame(char letter, std::uint8_t address, const std::uint8_t *payload, std::size_t n, char *out)
{
    int pos = 0;
    out[pos++] = '#';
    out[pos++] = char('a' + address);
    out[pos++] = letter;
    for (std::size_t i = 0; i < n; i += 3) {
        const std::uint8_t b0 = payload[i];
        // A short last group is padded with zero bytes, which are sent and decoded like data.
        const std::uint8_t b1 = i + 1 < n ? payload[i + 1] : 0;
        const std::uint8_t b2 = i + 2 < n ? payload[i + 2] : 0;
        out[pos++] = char('=' + (b0 >> 2));
        out[pos++] = char('=' + (((b0 & 0x03) << 4) | (b1 >> 4)));
        out[pos++] = char('=' + (((b1 & 0x0F) << 2) | (b2 >> 6)));
        out[pos++] = char('=' + (b2 & 0x3F));
    }
    // The check characters cover the '#', the address, the letter and the padded payload.
    AppendCheckCharacters(out, pos, out + pos);
    pos += 2;
    out[pos++] = '\r';
    out[pos++] = '\r';
    out[pos++] = '\r';
    return pos;
}

QByteArray BuildFrame(char letter, std::uint8_t address, const QByteArray &payload)
{
    // Sized by FrameLength: a 4-byte payload takes 2 groups, so 8 + 8 = 16 characters.
    QByteArray out(FrameLength(std::size_t(payload.size())), '\0');
    const int n = BuildFrame(letter, address, reinterpret_cast<const std::uint8_t *>(payload.constData()),
                             std::size_t(payload.size()), out.data());
    out.truncate(n);
    return out;
}

bool CheckFrameChecksum(const char *packet, int length)
{
    if (length > kMaxPacketLength || length < 2)
        return false;
    // Sums all but the two check characters. Each character BuildFrame writes is below 128, so
    // this signed sum equals the sender's unsigned one. Packet "aX@Y" sums 35+97+88 = 220 and
    // matches.
    int sum = 35; // the '#' that the splitter removed
    for (int i = 0; i < length - 2; ++i)
        sum += static_cast<signed char>(packet[i]);
    const int s = sum & 0xFFF;
    return packet[length - 2] == char('=' + (s >> 6)) && packet[length - 1] == char('=' + (s & 0x3F));
}

void DecodeFrameGroup(const char *packet, int pos, std::uint8_t *slot, int offset)
{
    const std::uint8_t c0 = std::uint8_t(packet[pos] - 61);
    const std::uint8_t c1 = std::uint8_t(packet[pos + 1] - 61);
    const std::uint8_t c2 = std::uint8_t(packet[pos + 2] - 61);
    const std::uint8_t c3 = std::uint8_t(packet[pos + 3] - 61);
    slot[offset] = std::uint8_t((c0 << 2) | (c1 >> 4));
    slot[offset + 1] = std::uint8_t(((c1 & 0x0F) << 4) | (c2 >> 2));
    slot[offset + 2] = std::uint8_t(((c2 & 0x03) << 6) | c3);
}

int DecodeFramePayload(const char *packet, int length, std::uint8_t *slot, int slotSize)
{
    if (length < 2 || slotSize < 3)
        return 0;
    // Payload groups start after the address and the letter, and the two check characters never
    // fill a group. A 12-character packet gives (12-2)/4 = 2 groups, which is 6 bytes.
    const int groups = std::min((length - 2) / 4, slotSize / 3);
    for (int i = 0; i < groups; ++i)
        DecodeFrameGroup(packet, 2 + 4 * i, slot, 3 * i);
    return 3 * groups;
}

} // namespace boardlink
