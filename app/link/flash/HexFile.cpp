#include "HexFile.h"

#include "link/protocol/FrameLink.h"
#include "platform/TextFormat.h"

#include "platform/Cp1252.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cstring>
#include <vector>

namespace boardlink {

using platform::FormatText;

bool IsContainerFileName(const QString &path)
{
    return path.contains(QLatin1String(".svx")) || path.contains(QLatin1String(".SVX"));
}

namespace {

struct Reporter {
    const HexReport &r;
    void write(const QByteArray &text, const QColor &c) const
    {
        if (r.Write)
            r.Write(text, c);
    }
    void write(const QString &text, const QColor &c) const { write(platform::ToCp1252(text), c); }
    QString tr(const QString &t) const { return r.Tr ? r.Tr(t) : t; }
    bool can() const { return !r.CanReport || r.CanReport(); }
    // A failure text of the reader: red, only while the port can report.
    void damaged(const QString &text) const
    {
        if (can())
            write(text, kLightRed);
    }
};

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    // Not a digit: a wrong value, which the line checksum then rejects.
    return (c - '0') & 0x0F;
}

bool readContainer(const QByteArray &text, std::uint8_t *image, std::uint32_t imageSize,
                   std::uint32_t &programSize, const Reporter &rep)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto isHex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    for (;;) {
        while (i < n && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        if (i >= n || !isHex(text[i]))
            break;
        int v = hexDigit(text[i++]);
        if (i < n && isHex(text[i]))
            v = v * 16 + hexDigit(text[i++]);
        if (programSize >= imageSize) {
            rep.damaged(rep.tr("\r\nFile too large for the memory image - FILE damaged !\r\n"));
            return false;
        }
        image[programSize++] = std::uint8_t(v);
    }
    return true;
}

} // namespace

bool ReadHexFile(const QString &fileName, std::uint8_t *image, std::uint32_t imageSize,
                 std::uint32_t &programSize, const HexReport &report)
{
    const Reporter rep{report};
    const QFileInfo info(fileName);
    rep.write(QByteArray("\n\r"), kLime);
    rep.write(fileName, kLime);
    rep.write(QByteArray("\n\r"), kLime);
    const QLocale sys = QLocale::system();
    const QDateTime mtime = info.lastModified();
    rep.write(sys.toString(mtime.date(), QLocale::ShortFormat) + u' ' + sys.toString(mtime.time(), QLocale::LongFormat), kLime);
    rep.write(rep.tr("\n\rReading file..."), kLime);

    // A fresh image for every file: gaps read as zero, never as an earlier file.
    std::memset(image, 0, imageSize);
    programSize = 0;

    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        rep.damaged(rep.tr("\r\nCan't open file - ERROR!\r\n"));
        return false;
    }
    if (IsContainerFileName(fileName))
        return readContainer(f.readAll(), image, imageSize, programSize, rep);

    QList<QByteArray> lines = f.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the line break of the last line starts no line of its own

    std::uint32_t base = 0;
    bool endOfFile = false;
    int lineNo = 0;
    // One bit per image byte, set once a record has filled it: a record that
    // writes a byte a second time would flash whichever came last.
    std::vector<std::uint8_t> filled((std::size_t(imageSize) + 7) / 8, 0);
    for (QByteArray line : lines) {
        if (endOfFile)
            break; // the end-of-file record ends the data; what follows is no part of it
        ++lineNo;
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty() || line[0] != ':') {
            const char c = line.isEmpty() ? '\0' : line[0];
            rep.damaged(FormatText(rep.tr("\r\nUnexpected character (%c) in line %d - FILE damaged !\r\n"),
                                   {(long long)(unsigned char)c, (long long)lineNo}));
            return false;
        }
        const qsizetype len = line.size();
        auto byteAt = [&](qsizetype pos) -> int { // pos counted from 1 like the record layout
            return hexDigit(line[pos - 1]) * 16 + hexDigit(line[pos]);
        };
        auto shortLine = [&] {
            rep.damaged(FormatText(rep.tr("\r\nLine %d is shorter than its byte count - FILE damaged !\r\n"),
                                   {(long long)lineNo}));
            return false;
        };
        if (len < 9)
            return shortLine();
        const int count = byteAt(2);
        const int addrHi = byteAt(4);
        const int addrLo = byteAt(6);
        const int type = byteAt(8);
        std::uint8_t sum = std::uint8_t(count + addrHi + addrLo + type);
        const std::uint32_t address = std::uint32_t(addrHi << 8 | addrLo);

        // Data bytes as the type defines them: the count for data records,
        // the standard field for the others.
        int dataBytes = 0;
        bool tested = true;
        switch (type) {
        case 0x00: dataBytes = count; break;
        case 0x01: dataBytes = 0; break;
        case 0x02:
        case 0x04: dataBytes = 2; break;
        case 0x05: tested = false; break;
        default:
            tested = false;
            rep.write(FormatText(QStringLiteral("\n\rUnknown record type %d in line %d ignored.\n\r"),
                                 {(long long)type, (long long)lineNo}), kLime);
            break;
        }
        if (!tested)
            continue;
        if (len < 9 + 2 * dataBytes + 2)
            return shortLine();
        std::uint8_t data[256];
        for (int k = 0; k < dataBytes; ++k) {
            data[k] = std::uint8_t(byteAt(10 + 2 * k));
            sum = std::uint8_t(sum + data[k]);
        }
        sum = std::uint8_t(sum + byteAt(10 + 2 * dataBytes));
        if (sum != 0) {
            rep.write(FormatText(QStringLiteral("\r\n Checksum error in line %d - ERROR!"), {(long long)lineNo}), kLime);
            return false;
        }
        switch (type) {
        case 0x00: {
            const std::uint64_t start = std::uint64_t(base) + address;
            if (start + std::uint64_t(dataBytes) > imageSize) {
                rep.damaged(FormatText(rep.tr("\r\nAddress beyond the memory image in line %d - FILE damaged !\r\n"),
                                       {(long long)lineNo}));
                return false;
            }
            for (std::uint64_t a = start; a < start + std::uint64_t(dataBytes); ++a) {
                std::uint8_t &bits = filled[std::size_t(a / 8)];
                const std::uint8_t bit = std::uint8_t(1u << (a % 8));
                if (bits & bit) {
                    rep.damaged(FormatText(rep.tr("\r\nLine %d overlaps an earlier record at address 0x%X - FILE damaged !\r\n"),
                                           {(long long)lineNo, (long long)a}));
                    return false;
                }
                bits |= bit;
            }
            std::memcpy(image + start, data, std::size_t(dataBytes));
            programSize = std::max<std::uint32_t>(programSize, std::uint32_t(start + dataBytes));
            break;
        }
        case 0x01: endOfFile = true; break;
        case 0x02: base = std::uint32_t(data[0] << 8 | data[1]) << 4; break;
        case 0x04: base = std::uint32_t(data[0] << 8 | data[1]) << 16; break;
        default: break;
        }
    }
    if (!endOfFile) {
        rep.damaged(rep.tr("\r\nEnd-of-file record missing - FILE damaged !\r\n"));
        return false;
    }
    if (rep.can())
        rep.write(QByteArray("OK"), kYellow);
    return true;
}

} // namespace boardlink
