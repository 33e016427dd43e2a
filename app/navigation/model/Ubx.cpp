/*
 * Cuts u-blox UBX messages out of the port's bytes, checks them and decodes them for the GPS
 * monitor. Data takes one path: a UbxSplitter hands on a packet with its start string and the next
 * sync pair restored, UbxPayload checks its size and checksum and strips header and checksum, and
 * a Decode function reads the payload through PayloadReader, which reads no byte the payload
 * lacks. GpsUtcTimeOfDay, FixModeText and LookOf then turn the decoded values into the texts and
 * colours shown.
 */
#include "Ubx.h"

#include "platform/Cp1252.h"
#include "platform/Colors.h"

#include <cstring>

namespace nav {

namespace {

// Message layout: sync pair, class, id, length (2), payload, CK_A, CK_B.
constexpr int kUbxHeaderSize = 6;
constexpr int kUbxChecksumSize = 2;

// Little-endian fields, read only where the payload holds them.
class PayloadReader {
public:
    // U8, U16 and U32 do not check bounds themselves: each caller first asks Holds for the bytes
    // it will read.
    explicit PayloadReader(const QByteArray &payload)
        : m_p(reinterpret_cast<const std::uint8_t *>(payload.constData()))
        , m_size(int(payload.size()))
    {
    }
    // Example: Holds(47, 1) is true only for a payload of 48 bytes or more.
    bool Holds(int offset, int bytes) const { return offset >= 0 && bytes >= 0 && offset + bytes <= m_size; }
    std::uint8_t U8(int at) const { return m_p[at]; }
    std::uint16_t U16(int at) const { return std::uint16_t(m_p[at] | (m_p[at + 1] << 8)); }
    std::uint32_t U32(int at) const { return std::uint32_t(U16(at)) | (std::uint32_t(U16(at + 2)) << 16); }
    // A zero-terminated text from `at`, at most `max` characters, ending at
    // the payload's end when no zero comes first.
    QString Text(int at, int max) const
    {
        if (at >= m_size)
            return QString();
        // The search for the terminating zero stays inside both `max` and the payload. Example: at
        // 30, max 9, a 35-byte payload gives room 5; with no zero among those bytes the text is 5
        // characters.
        const int room = std::min(max, m_size - at);
        const void *zero = std::memchr(m_p + at, 0, size_t(room));
        const int n = zero ? int(static_cast<const std::uint8_t *>(zero) - (m_p + at)) : room;
        return platform::FromCp1252(QByteArrayView(reinterpret_cast<const char *>(m_p + at), n));
    }

private:
    const std::uint8_t *m_p;
    int m_size;
};

// NAV-SVINFO: numCh at 4, channel blocks of 12 bytes from 8.
constexpr int kSvInfoNumCh = 4;
constexpr int kSvInfoFirstBlock = 8;
constexpr int kSvInfoBlockSize = 12;
// MON-VER: hwVersion at 30.
constexpr int kMonVerSwShown = 4;
constexpr int kMonVerHwAt = 30;
constexpr int kMonVerHwShown = 9;

// Hint lines end in LF then CR, in that order.
const QString kLfCr = QStringLiteral("\n\r");

} // namespace

UbxSplitter::UbxSplitter(const QByteArray &start)
    : m_start(start)
{
    // The port's splitter cuts from this message's start string to the next sync pair and drops
    // its buffer once it holds kUbxSplitterBuffer bytes.
    Packets.StartString = start;
    Packets.StopString = kUbxSync;
    Packets.MaxBufferSize = kUbxSplitterBuffer;
    // The port's splitter removes both strings; the monitor's packets keep them.
    Packets.OnPacket = [this](const QByteArray &inner) {
        // Without a receiver set, the packet is dropped.
        if (OnPacket)
            OnPacket(m_start + inner + kUbxSync);
    };
}

bool CheckUbxChecksum(const std::uint8_t *message, int n)
{
    if (n < kUbxHeaderSize + kUbxChecksumSize)
        return false;
    std::uint8_t a = 0, b = 0;
    // The sum runs from the class byte (index 2) up to the last payload byte, leaving out the sync
    // pair and the two checksum bytes. Example: n = 8 (empty payload) sums bytes 2 to 5.
    for (int i = 2; i <= n - 3; ++i) {
        a = std::uint8_t(a + message[i]);
        b = std::uint8_t(b + a);
    }
    return a == message[n - 2] && b == message[n - 1];
}

std::optional<QByteArray> UbxPayload(const QByteArray &packet)
{
    // Packets shorter than 4 bytes are refused here; those shorter than 10 bytes fail the
    // checksum's own size test.
    if (packet.size() < 4 || packet.size() > kUbxPacketCopySize)
        return std::nullopt;
    // The trailing sync pair belongs to the next message, so it is not part of the message being
    // checked.
    const int n = int(packet.size()) - int(kUbxSync.size());
    if (!CheckUbxChecksum(reinterpret_cast<const std::uint8_t *>(packet.constData()), n))
        return std::nullopt;
    // Example: a 62-byte packet gives n = 60 and a payload of 52 bytes, starting at byte 6.
    return packet.mid(kUbxHeaderSize, n - kUbxHeaderSize - kUbxChecksumSize);
}

std::optional<NavSol> DecodeNavSol(const QByteArray &payload)
{
    const PayloadReader r(payload);
    // numSV at offset 47 is the last field read, so every field before it is present as well.
    if (!r.Holds(47, 1))
        return std::nullopt;
    NavSol s;
    s.iTOW = r.U32(0);
    s.week = std::int16_t(r.U16(8));
    s.gpsFix = r.U8(10);
    s.flags = r.U8(11);
    s.numSV = r.U8(47);
    return s;
}

std::optional<NavSvInfo> DecodeNavSvInfo(const QByteArray &payload)
{
    const PayloadReader r(payload);
    if (!r.Holds(kSvInfoNumCh, 1))
        return std::nullopt;
    NavSvInfo info;
    info.numCh = r.U8(kSvInfoNumCh);
    // Stops at min(numCh, 32) blocks, or earlier at the first block that reaches past the
    // payload's end. Example: numCh 12 with a 150-byte payload gives 11 channels, because the 12th
    // block would end at byte 152.
    for (int i = 0; i < std::min(info.numCh, kUbxShownChannels); ++i) {
        const int at = kSvInfoFirstBlock + kSvInfoBlockSize * i;
        if (!r.Holds(at, kSvInfoBlockSize))
            break;
        SvChannel ch;
        ch.svid = r.U8(at + 1);
        ch.flags = r.U8(at + 2);
        ch.quality = r.U8(at + 3);
        ch.cno = r.U8(at + 4);
        ch.elev = std::int8_t(r.U8(at + 5));
        ch.azim = std::int16_t(r.U16(at + 6));
        info.channels.push_back(ch);
    }
    return info;
}

MonVer DecodeMonVer(const QByteArray &payload)
{
    const PayloadReader r(payload);
    // No size check is needed: Text answers empty when its offset lies past the payload, so a
    // payload shorter than 31 bytes gives an empty hwVersion.
    return {r.Text(0, kMonVerSwShown), r.Text(kMonVerHwAt, kMonVerHwShown)};
}

std::optional<NavPosLlh> DecodeNavPosLlh(const QByteArray &payload)
{
    const PayloadReader r(payload);
    if (!r.Holds(4, 8))
        return std::nullopt;
    // Both fields are signed and counted in 1e-7 degrees; Holds(4, 8) covers lon at 4 and lat at
    // 8.
    return NavPosLlh{std::int32_t(r.U32(4)) / 10000000.0, std::int32_t(r.U32(8)) / 10000000.0};
}

QTime GpsUtcTimeOfDay(std::uint32_t iTOW, std::uint8_t flags)
{
    constexpr std::uint8_t kTimeValid = 0x04 | 0x08;
    if ((flags & kTimeValid) != kTimeValid)
        return QTime(0, 0, 0);
    // Milliseconds are cut to whole seconds.
    const std::uint32_t gps = iTOW / 1000;
    // Example: iTOW 10000 gives 10 s, which is less than 18, so s = 10 + 604800 − 18 = 604792, and
    // the result is 23:59:52. iTOW 3679000 gives s = 3661, which is 01:01:01.
    const std::uint32_t s = gps < std::uint32_t(kGpsUtcLeapSeconds)
                                ? gps + std::uint32_t(kSecondsPerGpsWeek - kGpsUtcLeapSeconds)
                                : gps - std::uint32_t(kGpsUtcLeapSeconds);
    return QTime(int((s % 86400) / 3600), int((s % 3600) / 60), int(s % 60));
}

QString FixModeText(std::uint8_t gpsFix, std::uint8_t flags, const std::function<QString(const QString &)> &tr)
{
    QString text;
    // Any other fix value leaves the text empty, so the result may be only "+D".
    switch (gpsFix) {
    case 0: text = tr(QStringLiteral("no Fix!")); break;
    case 2: text = tr(QStringLiteral("2D-Fix")); break;
    case 3: text = tr(QStringLiteral("3D-Fix")); break;
    default: break;
    }
    if (flags & 0x02)
        text += QStringLiteral("+D");
    return text;
}

SatelliteLook LookOf(const SvChannel &ch, const std::function<QString(const QString &)> &tr)
{
    SatelliteLook look;
    look.color = platform::colors::kGray;
    look.number = ch.svid;
    const int svid = ch.svid;
    const QString id = QString::number(svid);
    bool usageLine = true;
    bool galileo = false;
    // Number within the system, for example: GLONASS 65 → 1 (255 stays 255), Galileo 211 → 1,
    // BeiDou 33 → 1 and 159 → 127.
    if (svid >= 120 && svid <= 158) {
        look.letter = QStringLiteral("S");
        look.hint = QStringLiteral("SBAS Sat #") + id + kLfCr + tr(QStringLiteral("SV transmits SBAS correction data.")) + kLfCr;
        look.color = QColor(128, 0, 128);
        // SBAS and unknown ids get no usage line, so they keep their colour unless a warning below
        // replaces it.
        usageLine = false;
    } else if (svid >= 1 && svid <= 32) {
        look.letter = QStringLiteral("G");
        look.flagIndex = 0;
        look.hint = QStringLiteral("GPS Sat #") + id + kLfCr + tr(QStringLiteral("Normal GPS SV.")) + kLfCr;
    } else if ((svid >= 65 && svid <= 96) || svid == 255) {
        look.letter = QStringLiteral("R");
        look.flagIndex = 1;
        if (svid != 255)
            look.number = svid - 64;
        look.hint = (svid == 255 ? QStringLiteral("GLONASS Sat ID unknown") : QStringLiteral("GLONASS Sat #") + id) + kLfCr
                    + tr(QStringLiteral("Normal GLONASS SV.")) + kLfCr;
    } else if (svid >= 211 && svid <= 246) {
        look.letter = QStringLiteral("E");
        look.flagIndex = 3;
        look.number = svid - 210;
        look.hint = QStringLiteral("Galileo Sat #") + id + kLfCr + tr(QStringLiteral("Normal Galileo SV.")) + kLfCr;
        galileo = true;
    } else if ((svid >= 33 && svid <= 64) || (svid >= 159 && svid <= 163)) {
        look.letter = QStringLiteral("B");
        look.flagIndex = 2;
        look.number = svid - 32;
        look.hint = QStringLiteral("BeiDou Sat #") + id + kLfCr + tr(QStringLiteral("Normal BeiDou SV.")) + kLfCr;
    } else {
        // An unknown id keeps an empty letter, flagIndex −1 and gray.
        usageLine = false;
    }
    // Set from bit 0 for every id, SBAS and unknown ones included, so the signal colour below can
    // still be lime.
    look.used = ch.flags & 0x01;
    if (usageLine) {
        if (look.used && (ch.flags & 0x02)) {
            look.hint += tr(QStringLiteral("Used for navigation\n\rSBAS correction available")) + kLfCr;
            look.color = galileo ? QColor(26, 26, 255) : QColor(0, 174, 0);
        } else if (look.used) {
            look.hint += tr(QStringLiteral("Used for navigation\n\rNo SBAS correction available")) + kLfCr;
            look.color = galileo ? QColor(26, 26, 255) : QColor(0, 113, 0);
        } else {
            look.hint += tr(QStringLiteral("Not used for navigation")) + kLfCr;
            look.color = QColor(0, 128, 128);
        }
    }
    // These checks come after the usage colour, so red overrides it.
    if (ch.flags & 0x10) {
        look.hint += tr(QStringLiteral("SV is unhealthy !")) + kLfCr;
        look.color = platform::colors::kRed;
    }
    if (ch.quality == 0) {
        look.hint += tr(QStringLiteral("Bad signal quality !")) + kLfCr;
        look.color = platform::colors::kRed;
    }
    look.hint += QStringLiteral("Signal: ") + QString::number(ch.cno) + QStringLiteral("dB");
    // A used satellite is lime whatever its strength. Otherwise, for example, cno 30 gives yellow
    // and 40 gives dark green.
    if (look.used)
        look.signalColor = platform::colors::kLime;
    else if (ch.cno < 25)
        look.signalColor = platform::colors::kSilver;
    else if (ch.cno < 35)
        look.signalColor = platform::colors::kYellow;
    else
        look.signalColor = QColor(0, 128, 0);
    return look;
}

} // namespace nav
