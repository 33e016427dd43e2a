#include "HexFile.h"

#include "FlashFileAge.h"

#include "link/protocol/FrameLink.h"
#include "platform/TextFormat.h"

#include "platform/Cp1252.h"
#include "platform/RegularFile.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include <unistd.h>

namespace boardlink {

using platform::FormatText;

bool IsContainerFileName(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    return name.contains(QLatin1String(".svx")) || name.contains(QLatin1String(".SVX"));
}

ContainerCheck CheckContainer(const std::uint8_t *bytes, std::uint32_t size)
{
    bool data = false;
    std::uint64_t offset = 0;
    while (offset < size) {
        const std::uint32_t at = std::uint32_t(offset);
        if (offset + 2 > size)
            return {ContainerCheck::RunsPast, at};
        const std::uint32_t length = std::uint32_t(bytes[offset] << 8 | bytes[offset + 1]);
        const std::uint64_t end = offset + 2 + length;
        if (end > size)
            return {ContainerCheck::RunsPast, at};
        if (length == 0) {
            if (end != size)
                return {ContainerCheck::EarlyEnd, at};
            return data ? ContainerCheck{} : ContainerCheck{ContainerCheck::NoData, 0};
        }
        data = true;
        offset = end;
    }
    return size == 0 ? ContainerCheck{ContainerCheck::NoData, 0} : ContainerCheck{ContainerCheck::NoEnd, size};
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

// The file's bytes one at a time through a small buffer: a file is never held
// whole, however large. The bytes read are hashed as they pass, so that a
// second read can tell whether the file still holds them.
class ByteSource {
public:
    explicit ByteSource(QFile &file)
        : m_file(file)
        , m_buffer(kChunk, Qt::Uninitialized)
    {
    }
    // The next byte, or -1 at the end of the file.
    int get()
    {
        if (m_pos == m_len) {
            m_len = m_file.read(m_buffer.data(), kChunk);
            m_pos = 0;
            if (m_len <= 0) {
                m_failed = m_failed || m_len < 0;
                m_len = 0;
                return -1;
            }
            m_hash.addData(QByteArrayView(m_buffer.constData(), m_len));
            m_total += m_len;
        }
        return static_cast<unsigned char>(m_buffer[m_pos++]);
    }
    // Whether a read failed: the end seen was not the file's.
    bool failed() const { return m_failed; }
    // Whether the file, read again from its start, still holds the bytes read
    // so far. A rewrite in place of the same size can keep the file's times
    // where the clock is coarse, and a write through a shared mapping of a
    // page already written moves no time at all; its bytes cannot hide.
    bool sameBytesAgain() const
    {
        QCryptographicHash again(QCryptographicHash::Md5);
        QByteArray buffer(kChunk, Qt::Uninitialized);
        for (qint64 at = 0; at < m_total;) {
            const ssize_t n = ::pread(m_file.handle(), buffer.data(), size_t(std::min(kChunk, m_total - at)), off_t(at));
            if (n <= 0)
                return false;
            again.addData(QByteArrayView(buffer.constData(), n));
            at += n;
        }
        return again.result() == m_hash.result();
    }

private:
    static constexpr qint64 kChunk = 64 * 1024;
    QFile &m_file;
    QByteArray m_buffer;
    qint64 m_pos = 0;
    qint64 m_len = 0;
    qint64 m_total = 0;
    QCryptographicHash m_hash{QCryptographicHash::Md5};
    bool m_failed = false;
};

int hexDigit(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool isSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Lines as text files end them: CR LF, LF alone or CR alone (old Mac tools).
class LineCount {
public:
    // Takes the next character; true when it ends or belongs to a line end.
    bool take(int c)
    {
        const bool lineEnd = c == '\r' || c == '\n';
        if (c == '\r' || (c == '\n' && !m_afterCr))
            ++m_line;
        m_afterCr = c == '\r';
        return lineEnd;
    }
    long long line() const { return m_line; }

private:
    long long m_line = 1;
    bool m_afterCr = false;
};

// A character that has no place where it stands: `plain` and `control` say
// where, from the line and the column.
bool unexpected(const Reporter &rep, int c, const char *plain, const char *control, long long line, long long column = 0)
{
    // A control character would be written into the terminal as it is.
    const bool isControl = c < 0x20 || (c >= 0x7F && c < 0xA0);
    rep.damaged(FormatText(rep.tr(QString::fromLatin1(isControl ? control : plain)), {(long long)c, line, column}));
    return false;
}

bool noData(const Reporter &rep)
{
    rep.damaged(rep.tr("\r\nNo data in file - ERROR!\r\n"));
    return false;
}

// The container text: white space, then one or two hex digits give a byte,
// to the end of the file. Anything else refuses it: whatever followed would
// be missing from the flash. Its bytes must be a container image as
// CheckContainer takes it: nothing of it reaches the bootloader otherwise.
//
// A file cut short inside a byte of two digits ends in a lone digit: "00 0"
// of "00 05" reads as a record of length 0 and may close the container
// early. So a last byte of one digit right after a byte of two is refused. A
// lone digit elsewhere is how the file was written: a cut only shortens the
// end, and a file that writes small bytes with one digit (as "%X" does) has
// two only from 0x10 on, whose cut leaves a digit 1 to F, never the 0 that
// would end the container.
bool readContainer(ByteSource &in, std::uint8_t *image, std::uint32_t imageSize,
                   std::uint32_t &programSize, const Reporter &rep)
{
    LineCount lines;
    long long column = 0;
    int digits = 0, digitsBefore = 0;     // of the last byte, and of the one before
    long long lastLine = 0, lastColumn = 0;
    const auto next = [&] {
        const int c = in.get();
        ++column;
        if (lines.take(c))
            column = 0;
        return c;
    };
    int c = next();
    for (;;) {
        while (isSpace(c))
            c = next();
        if (c < 0)
            break;
        if (hexDigit(c) < 0)
            return unexpected(rep, c, "\r\nUnexpected character (%c) in line %d, column %d - FILE damaged !\r\n",
                              "\r\nUnexpected character (0x%02X) in line %d, column %d - FILE damaged !\r\n",
                              lines.line(), column);
        int v = hexDigit(c);
        digitsBefore = digits;
        digits = 1;
        lastLine = lines.line();
        lastColumn = column;
        c = next();
        if (hexDigit(c) >= 0) {
            v = v * 16 + hexDigit(c);
            digits = 2;
            c = next();
        }
        if (programSize >= imageSize) {
            rep.damaged(rep.tr("\r\nFile too large for the memory image - FILE damaged !\r\n"));
            return false;
        }
        image[programSize++] = std::uint8_t(v);
    }
    if (digits == 1 && digitsBefore == 2) {
        rep.damaged(FormatText(rep.tr("\r\nThe last byte (byte %d, line %d, column %d) has one digit after a byte of two: the file "
                                      "looks cut short (if it is whole, write that byte with two digits) - FILE damaged !\r\n"),
                               {(long long)programSize - 1, lastLine, lastColumn}));
        return false;
    }
    const ContainerCheck check = CheckContainer(image, programSize);
    switch (check.fault) {
    case ContainerCheck::None: return true;
    case ContainerCheck::NoData: return noData(rep);
    case ContainerCheck::RunsPast:
        rep.damaged(FormatText(rep.tr("\r\nThe record at byte %d runs past the end of the file - FILE damaged !\r\n"),
                               {(long long)check.at}));
        return false;
    case ContainerCheck::EarlyEnd:
        rep.damaged(FormatText(rep.tr("\r\nThe record at byte %d has length 0 and ends the container before its end - FILE damaged !\r\n"),
                               {(long long)check.at}));
        return false;
    case ContainerCheck::NoEnd:
        rep.damaged(rep.tr("\r\nThe container does not end with a record of length 0 - FILE damaged !\r\n"));
        return false;
    }
    return false;
}

// Records of types the reader does not know, passed over: one line per type
// once the file is read, however many there were.
class UnknownRecords {
public:
    void note(int type, long long line)
    {
        Seen &s = m_seen[type];
        if (s.count++ == 0)
            s.firstLine = line;
    }
    void report(const Reporter &rep) const
    {
        for (int type = 0; type < 256; ++type) {
            const Seen &s = m_seen[type];
            if (s.count == 1)
                rep.write(FormatText(QStringLiteral("\n\rUnknown record type %d in line %d ignored.\n\r"),
                                     {(long long)type, s.firstLine}), kLime);
            else if (s.count > 1)
                rep.write(FormatText(QStringLiteral("\n\rUnknown record type %d ignored in %d records, the first in line %d.\n\r"),
                                     {(long long)type, s.count, s.firstLine}), kLime);
        }
    }

private:
    struct Seen {
        long long count = 0;
        long long firstLine = 0;
    };
    std::array<Seen, 256> m_seen{};
};

// Reads Intel HEX records one after the other. A line holds one record, or
// several that follow each other directly (":...:..."), as objcopy reads
// them; blank lines, and blanks at the end of a line, are skipped. Anything
// else is no record and refuses the file: a record the reader passed over
// would be missing from the flash.
class HexReader {
public:
    HexReader(ByteSource &in, std::uint8_t *image, std::uint32_t imageSize, std::uint32_t &programSize,
              const Reporter &rep)
        : m_in(in)
        , m_image(image)
        , m_imageSize(imageSize)
        , m_programSize(programSize)
        , m_rep(rep)
        // One bit per image byte, set once a record has filled it: a record
        // that writes a byte a second time would flash whichever came last.
        , m_filled((std::size_t(imageSize) + 7) / 8, 0)
    {
    }

    bool read()
    {
        bool blankSeen = false; // only blanks may follow on this line
        for (;;) {
            const int c = m_in.get();
            if (c < 0)
                break;
            if (m_lines.take(c)) {
                blankSeen = false;
            } else if (isSpace(c)) {
                blankSeen = true;
            } else if (c == ':' && !blankSeen) {
                bool endOfFile = false;
                if (!record(endOfFile))
                    return false;
                if (endOfFile) {
                    m_unknown.report(m_rep);
                    // What follows the end-of-file record is no part of the data.
                    return m_programSize > 0 || noData(m_rep);
                }
            } else {
                return unexpected(c);
            }
        }
        m_rep.damaged(m_rep.tr("\r\nEnd-of-file record missing - FILE damaged !\r\n"));
        return false;
    }

private:
    enum class Byte { Ok, Short, Bad };

    // Two hex digits; a line end or the file's end inside them makes the
    // record shorter than it says, any other character is no digit.
    Byte byte(std::uint8_t &value)
    {
        int v = 0;
        for (int k = 0; k < 2; ++k) {
            const int c = m_in.get();
            const int d = hexDigit(c);
            if (d < 0) {
                if (c < 0 || c == '\n' || c == '\r')
                    return Byte::Short;
                m_bad = c;
                return Byte::Bad;
            }
            v = v * 16 + d;
        }
        value = std::uint8_t(v);
        return Byte::Ok;
    }

    bool failed(Byte b) { return b == Byte::Short ? shortLine() : unexpected(m_bad); }

    bool unexpected(int c)
    {
        return boardlink::unexpected(m_rep, c, "\r\nUnexpected character (%c) in line %d - FILE damaged !\r\n",
                                     "\r\nUnexpected character (0x%02X) in line %d - FILE damaged !\r\n", m_lines.line());
    }

    bool shortLine()
    {
        m_rep.damaged(FormatText(m_rep.tr("\r\nLine %d is shorter than its byte count - FILE damaged !\r\n"),
                                 {(long long)m_lines.line()}));
        return false;
    }

    // One record, from the character after its ':' to its checksum.
    bool record(bool &endOfFile)
    {
        std::uint8_t head[4]; // count, address high and low, type
        for (std::uint8_t &b : head)
            if (const Byte r = byte(b); r != Byte::Ok)
                return failed(r);
        const int count = head[0];
        const int type = head[3];
        const std::uint32_t address = std::uint32_t(head[1] << 8 | head[2]);
        std::uint8_t sum = std::uint8_t(head[0] + head[1] + head[2] + head[3]);

        // Every type but data has its byte count fixed; a count that differs
        // tells a damaged record, whose fields would be read in the wrong places.
        if (const int fixed = fixedCount(type); fixed >= 0 && count != fixed) {
            m_rep.damaged(FormatText(m_rep.tr("\r\nWrong byte count for record type %d in line %d - FILE damaged !\r\n"),
                                     {(long long)type, m_lines.line()}));
            return false;
        }
        std::uint8_t data[256];
        for (int k = 0; k < count; ++k) {
            if (const Byte r = byte(data[k]); r != Byte::Ok)
                return failed(r);
            sum = std::uint8_t(sum + data[k]);
        }
        std::uint8_t check = 0;
        if (const Byte r = byte(check); r != Byte::Ok)
            return failed(r);
        // Whatever the type: a damaged type byte must not turn data into a
        // record that is passed over.
        if (std::uint8_t(sum + check) != 0) {
            m_rep.write(FormatText(QStringLiteral("\r\n Checksum error in line %d - ERROR!"), {m_lines.line()}), kLime);
            return false;
        }
        switch (type) {
        case 0x00: return store(m_base + std::uint64_t(address), data, count);
        case 0x01: endOfFile = true; break;
        case 0x02: m_base = std::uint32_t(data[0] << 8 | data[1]) << 4; break;
        case 0x04: m_base = std::uint32_t(data[0] << 8 | data[1]) << 16; break;
        case 0x03:
        case 0x05: break; // start addresses: nothing the flash holds
        default: m_unknown.note(type, m_lines.line()); break;
        }
        return true;
    }

    // The byte count a record type defines; -1 where the count decides.
    static int fixedCount(int type)
    {
        switch (type) {
        case 0x01: return 0;
        case 0x02:
        case 0x04: return 2;
        case 0x03:
        case 0x05: return 4;
        default: return -1;
        }
    }

    bool store(std::uint64_t start, const std::uint8_t *data, int n)
    {
        // A record without bytes writes nothing, wherever it points.
        if (n == 0)
            return true;
        if (start + std::uint64_t(n) > m_imageSize) {
            m_rep.damaged(FormatText(m_rep.tr("\r\nAddress beyond the memory image in line %d - FILE damaged !\r\n"),
                                     {m_lines.line()}));
            return false;
        }
        for (std::uint64_t a = start; a < start + std::uint64_t(n); ++a) {
            std::uint8_t &bits = m_filled[std::size_t(a / 8)];
            const std::uint8_t bit = std::uint8_t(1u << (a % 8));
            if (bits & bit) {
                m_rep.damaged(FormatText(m_rep.tr("\r\nLine %d overlaps an earlier record at address 0x%X - FILE damaged !\r\n"),
                                         {m_lines.line(), (long long)a}));
                return false;
            }
            bits |= bit;
        }
        std::memcpy(m_image + start, data, std::size_t(n));
        m_programSize = std::max<std::uint32_t>(m_programSize, std::uint32_t(start + std::uint64_t(n)));
        return true;
    }

    ByteSource &m_in;
    std::uint8_t *m_image;
    std::uint32_t m_imageSize;
    std::uint32_t &m_programSize;
    const Reporter &m_rep;
    std::vector<std::uint8_t> m_filled;
    UnknownRecords m_unknown;
    std::uint32_t m_base = 0;
    LineCount m_lines;
    int m_bad = 0;
};

} // namespace

bool ReadHexFile(const QString &fileName, std::uint8_t *image, std::uint32_t imageSize,
                 std::uint32_t &programSize, const HexReport &report, bool *changedWhileRead,
                 std::optional<FileState> *stateRead)
{
    if (changedWhileRead)
        *changedWhileRead = false;
    if (stateRead)
        stateRead->reset();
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

    QFile f;
    if (!platform::OpenRegularFile(f, fileName, nullptr, QIODevice::Unbuffered)) {
        // A FIFO or a device would never end, or hold the reader waiting.
        rep.damaged(info.exists() && !info.isFile() ? rep.tr("\r\nNot a regular file - ERROR!\r\n")
                                                    : rep.tr("\r\nCan't open file - ERROR!\r\n"));
        return false;
    }
    const std::optional<FileState> before = FileStateOf(f.handle());
    ByteSource in(f);
    const bool read = IsContainerFileName(fileName) ? readContainer(in, image, imageSize, programSize, rep)
                                                    : HexReader(in, image, imageSize, programSize, rep).read();
    // A file written while it was read can give an image of both versions,
    // whole records each, that reads as sound.
    if (!before || FileStateOf(f.handle()) != before || FileStateOf(fileName) != before || (!in.failed() && !in.sameBytesAgain())) {
        if (changedWhileRead)
            *changedWhileRead = true;
        rep.damaged(rep.tr("\r\nThe file changed while it was read - ERROR!\r\n"));
        return false;
    }
    if (stateRead)
        *stateRead = before;
    if (in.failed()) {
        rep.damaged(rep.tr("\r\nCan't read file - ERROR!\r\n"));
        return false;
    }
    if (!read)
        return false;
    if (IsContainerFileName(fileName))
        return true; // no "OK" after a container
    if (rep.can())
        rep.write(QByteArray("OK"), kYellow);
    return true;
}

} // namespace boardlink
