/*
 * Decodes the boards' live-data frame payloads into plain records and turns them into values the
 * views show: lamps, angles, raster cells and display text. Each Parse rejects payloads shorter
 * than its record and reads 16-bit fields as little-endian through le16. The analog-name cache is
 * saved as 32 CP1252 lines ending in CRLF and is loaded back only when at least 32 lines can be
 * read.
 */
#include "LiveData.h"

#include "platform/Cp1252.h"
#include "platform/FileSave.h"
#include "platform/RegularFile.h"
#include "platform/TextLines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace hub {

namespace {
// Low byte first, and the cast makes values above 0x7FFF negative: bytes 34 12 give 0x1234, and FF
// FF gives -1.
std::int16_t le16(const std::uint8_t *p) { return std::int16_t(p[0] | (p[1] << 8)); }
} // namespace

std::optional<DebugDataRecord> DebugDataRecord::Parse(boardlink::FramePayload p)
{
    // Longer payloads are accepted; bytes past kSize are ignored.
    if (p.size < kSize)
        return std::nullopt;
    DebugDataRecord r;
    r.BoardPresentBits = p[0];
    r.BoardErrorBits = p[1];
    for (int i = 0; i < kAnalogCount; ++i)
        r.Values[size_t(i)] = le16(p.data + 2 + 2 * i);
    return r;
}

Lamp LampFor(const DebugDataRecord &r, int lamp)
{
    Lamp l;
    const bool present = r.BoardPresentBits & (1u << lamp);
    const bool error = r.BoardErrorBits & (1u << lamp);
    // An absent board stays Off whatever its error bit says; on error only lamps 0 and 2 offer
    // details.
    if (!present) {
        l.hint = QStringLiteral("no status information available");
    } else if (error) {
        l.state = LampState::Error;
        l.hint = QStringLiteral("ERROR");
        l.details = lamp == 0 || lamp == 2;
    } else {
        l.state = LampState::Ok;
        l.hint = QStringLiteral("OK");
    }
    return l;
}

QChar ActivityChar(std::int32_t step)
{
    static const char kTurn[] = "|/-\\|/-\\";
    // The unsigned cast keeps negative steps in range: step -1 becomes 0xFFFFFFFF, whose remainder
    // mod 8 is 7.
    return QChar(kTurn[std::uint32_t(step) % 8]);
}

QString AnalogLabelName(boardlink::FramePayload rest)
{
    // A payload shorter than 16 bytes limits the scan, so without a zero byte it is taken whole.
    const int n = std::min(rest.size, 16);
    int len = 0;
    while (len < n && rest.data[len] != 0)
        ++len;
    return platform::FromCp1252(QByteArrayView(reinterpret_cast<const char *>(rest.data), len)).trimmed();
}

std::optional<AttitudeRecord> AttitudeRecord::Parse(boardlink::FramePayload p)
{
    if (p.size < kSize)
        return std::nullopt;
    AttitudeRecord r;
    r.Nick = le16(p.data);
    r.Roll = le16(p.data + 2);
    r.Yaw = le16(p.data + 4);
    r.StickNick = std::int8_t(p[6]);
    r.StickRoll = std::int8_t(p[7]);
    r.StickYaw = std::int8_t(p[8]);
    r.StickGas = std::int8_t(p[9]);
    // Bytes 10..13 are skipped; the 12 debug values fill bytes 14..37, which is why kSize is 38.
    for (int k = 0; k < 12; ++k)
        r.DebugValues[size_t(k)] = le16(p.data + 14 + 2 * k);
    return r;
}

Attitude AttitudeOf(const AttitudeRecord &r)
{
    Attitude a;
    // Float division keeps the tenths: Nick 123 gives -12.3.
    a.Nick = -(r.Nick / 10.0f);
    a.Roll = r.Roll / 10.0f;
    a.Yaw = -(r.Yaw / 10.0f);
    return a;
}

std::array<int, 3> AttitudeDegrees(const AttitudeRecord &r)
{
    // Negation comes before the integer division: Yaw -125 becomes 125, then 12.
    return {-r.Yaw / 10, -r.Nick / 10, r.Roll / 10};
}

RasterCell BalanceCell(std::int8_t nick, std::int8_t roll)
{
    RasterCell c;
    int row = (128 - nick) / 8;
    // The row is shifted one up: nick 0 gives 16, then 15; nick -128 gives 32, then 31 after the
    // shift; nick 127 gives 0 and stays there.
    if (row > 0)
        --row;
    c.row = std::clamp(row, 0, 31);
    c.column = std::clamp((128 - roll) / 8, 0, 31);
    // Green for rows and columns 13..19, yellow for 9..23, red elsewhere; nick 0 and roll 0 land
    // at row 15, column 16, which is green.
    if (c.row > 12 && c.row < 20 && c.column > 12 && c.column < 20)
        c.color = QColor(0, 128, 0);
    else if (c.row > 8 && c.row < 24 && c.column > 8 && c.column < 24)
        c.color = QColor(255, 255, 0);
    else
        c.color = QColor(255, 0, 0);
    return c;
}

QString DisplayLine(boardlink::FramePayload page, int line)
{
    QByteArray bytes;
    // Line n takes bytes 20n..20n+19; a page that ends earlier gives a shorter or empty line.
    for (int i = 0; i < 20; ++i) {
        const int at = line * 20 + i;
        if (at >= page.size)
            break;
        std::uint8_t b = page[at];
        // Five display codes are swapped for other byte values before the CP1252 conversion; every
        // other byte passes unchanged.
        switch (b) {
        case 0xDF: b = 0xB0; break;
        case 0xE1: b = 0xE4; break;
        case 0xE2: b = 0xDF; break;
        case 0xEF: b = 0xF6; break;
        case 0xF5: b = 0xFC; break;
        default: break;
        }
        bytes.append(char(b));
    }
    return platform::FromCp1252(bytes);
}

QString BoardLine(std::uint8_t address)
{
    switch (address) {
    case 3: return QStringLiteral("     NorthBoard     ");
    case 5: return QStringLiteral("     Spin-Board     ");
    case 6: return QStringLiteral("         Ctrl      ");
    default: return QStringLiteral(" waiting for data.. ");
    }
}

QString LabelCacheFileName(std::uint8_t address, const std::array<std::uint8_t, 10> &key)
{
    QString name;
    // Address 3 with key bytes 1, 2, 0, 5, 7 gives "0305010207": the address, then key bytes 3, 0,
    // 1 and 4.
    for (std::uint8_t b : {address, key[3], key[0], key[1], key[4]})
        name += QStringLiteral("%1").arg(b, 2, 16, QChar('0')).toUpper();
    return QStringLiteral("LabelCache/") + name + QStringLiteral(".dat");
}

bool SaveLabelFile(const QString &path, const QStringList &names, QString *error)
{
    // mkpath also succeeds when the folder already exists, so only a failed creation stops the
    // save.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        if (error)
            *error = QStringLiteral("Can't make the folder");
        return false;
    }
    QByteArray out;
    // names.value gives an empty string past the list's end, so a short list is padded with empty
    // lines.
    for (int i = 0; i < kAnalogCount; ++i)
        out += platform::ToCp1252(names.value(i)) + "\r\n";
    // Never cut in place: a cut cache would be read back at the next start.
    return platform::SaveFileWhole(path, out, error);
}

std::optional<QStringList> LoadLabelFile(const QString &path)
{
    // A cache that cannot be read whole is no cache: the names are asked
    // of the board again.
    const std::optional<QByteArray> content = platform::ReadTextFileWhole(path, kMaxLabelFileBytes);
    if (!content)
        return std::nullopt;
    const QStringList names = platform::FileTextLines(*content);
    // Lines after the 32nd are dropped by the mid below.
    if (names.size() < kAnalogCount)
        return std::nullopt;
    return names.mid(0, kAnalogCount);
}

} // namespace hub
