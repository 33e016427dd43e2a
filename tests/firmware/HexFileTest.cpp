// The firmware-file reader, the CRC and the template filler.
#include "link/protocol/Crc16.h"
#include "link/flash/HexFile.h"
#include "platform/TextFormat.h"

#include "FirmwareTestSupport.h"
#include "../support/FifoReads.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace boardlink;
using platform::FormatText;

TEST(Crc16, MatchesCcittFalseAndTheBlockTrailer)
{
    const QByteArray check("123456789");
    EXPECT_EQ(Crc16Ccitt(reinterpret_cast<const std::uint8_t *>(check.constData()), 9), 0x29B1);
    const std::vector<std::uint8_t> ff(256, 0xFF);
    EXPECT_EQ(Crc16Ccitt(ff.data(), ff.size()), 0x5B2F);
    // Single steps from zero give the table entries.
    EXPECT_EQ(Crc16CcittStep(1, 0), 0x1021);
    EXPECT_EQ(Crc16CcittStep(2, 0), 0x2042);
    EXPECT_EQ(Crc16CcittStep(255, 0), 0x1EF0);
}

TEST(FormatText, FillsTheProgramsFormsAndNothingElse)
{
    EXPECT_EQ(FormatText(" Pos %d: %02X != %02X ", {9LL, 0xABLL, 5LL}), " Pos 9: AB != 05 ");
    EXPECT_EQ(FormatText("Progress: %3d%%", {7LL}), "Progress:   7%");
    EXPECT_EQ(FormatText("(%c) in line %d", {(long long)'x', 3LL}), "(x) in line 3");
    // A translation with forms or placeholders the program did not pass stays text.
    EXPECT_EQ(FormatText("%s %n %d %d", {QString("a"), 1LL}), "a %n 1 %d");
}

namespace {

struct Reader {
    std::vector<std::uint8_t> image = std::vector<std::uint8_t>(kFlashImageSize, 0);
    std::uint32_t size = 0;
    QByteArray terminal;
    bool read(const QString &file)
    {
        terminal.clear();
        HexReport r;
        r.Write = [this](const QByteArray &t, const QColor &) { terminal += t; };
        return ReadHexFile(file, image.data(), std::uint32_t(image.size()), size, r);
    }
};

QString writeText(const QTemporaryDir &dir, const QString &name, const QByteArray &text)
{
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    return f.fileName();
}

QByteArray fileText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One record line with its checksum.
QByteArray record(int type, int address, const QByteArray &data)
{
    QByteArray bytes;
    bytes += char(data.size());
    bytes += char(address >> 8);
    bytes += char(address);
    bytes += char(type);
    bytes += data;
    std::uint8_t sum = 0;
    for (char c : bytes)
        sum = std::uint8_t(sum + std::uint8_t(c));
    bytes += char(std::uint8_t(0x100 - sum));
    return ':' + bytes.toHex().toUpper() + "\r\n";
}

} // namespace

TEST(ReadHexFile, TakesRecordsAsIntelHexDefinesThem)
{
    struct Case {
        const char *name;
        QByteArray text;
        bool ok;
        std::uint32_t size;
        std::uint32_t at;        // address checked
        QByteArray bytesAt;      // expected bytes there
        const char *message;     // part of the terminal text
        const char *absent = nullptr; // text the terminal must not hold
    };
    const QByteArray eof(":00000001FF\r\n");
    const QByteArray a = record(0, 0, QByteArray::fromHex("00112233445566778899AABBCCDDEEFF"));
    const QByteArray b = record(0, 0x10, QByteArray::fromHex("FFEEDDCCBBAA99887766554433221100"));
    const QByteArray both = QByteArray::fromHex("00112233445566778899AABBCCDDEEFFFFEEDDCCBBAA99887766554433221100");
    auto bare = [](const QByteArray &line) { return line.chopped(2); }; // without its CR LF
    const std::vector<Case> cases = {
        {"data", ":10010000214601360121470136007EFE09D2190140\r\n" + eof, true, 0x110, 0x100,
         QByteArray::fromHex("214601360121470136007EFE09D21901"), "OK"},
        {"segment base", ":020000021000EC\n:0100000055AA\n" + eof, true, 0x10001, 0x10000, QByteArray("\x55"), "OK"},
        {"linear base honoured", ":020000040001F9\n:0100100066" + QByteArray::number((0x100 - ((1 + 0x10 + 0x66) & 0xFF)) & 0xFF, 16).toUpper().rightJustified(2, '0') + "\n" + eof,
         true, 0x10011, 0x10010, QByteArray("\x66"), "OK"},
        {"type 05 ignored", a + ":0400000500001000E7\n" + eof, true, 16, 0, both.left(16), "OK"},
        // Start addresses are standard records: read, checked, silent.
        {"type 03 read", a + ":0400000300003800C1\n" + eof, true, 16, 0, both.left(16), "OK", "Unknown"},
        // Every record's checksum counts, whatever its type: a data record
        // whose type byte was damaged would leave a hole in the image.
        {"damaged type byte", ":020000000102FB\n:020002080304F5\n:020004000506EF\n" + eof, false, 0, 0, {},
         "\r\n Checksum error in line 2 - ERROR!"},
        {"type 03 bad checksum", a + ":0400000300003800C2\n" + eof, false, 0, 0, {}, "Checksum error in line 2"},
        {"type 05 bad checksum", a + ":0400000500001000E8\n" + eof, false, 0, 0, {}, "Checksum error in line 2"},
        {"type 06 bad checksum", a + ":020000060102F6\n" + eof, false, 0, 0, {}, "Checksum error in line 2"},
        {"type 06 passed over", record(6, 0, "\x01\x02") + a + record(6, 0, "\x03") + eof, true, 16, 0, both.left(16),
         "\n\rUnknown record type 6 ignored in 2 records, the first in line 1.\n\r"},
        // A count other than the type's: the fields would be read in the wrong places.
        {"type 04 with count 0", ":000000040000FC\n" + eof, false, 0, 0, {},
         "Wrong byte count for record type 4 in line 1 - FILE damaged !"},
        {"type 02 with count 3", record(2, 0, QByteArray("\x10\x00\x00", 3)) + eof, false, 0, 0, {},
         "Wrong byte count for record type 2 in line 1"},
        {"type 01 with count 1", a + record(1, 0, QByteArray(1, '\0')), false, 0, 0, {},
         "Wrong byte count for record type 1 in line 2"},
        {"type 03 with count 2", record(3, 0, "\x38\x00") + eof, false, 0, 0, {},
         "Wrong byte count for record type 3 in line 1"},
        {"type 05 with count 5", record(5, 0, QByteArray::fromHex("0000100001")) + eof, false, 0, 0, {},
         "Wrong byte count for record type 5 in line 1"},
        // A data record without bytes writes nothing, wherever it points.
        {"no bytes inside the image", a + record(0, 0x100, {}) + eof, true, 16, 0, both.left(16), "OK"},
        {"no bytes past the image", a + record(4, 0, QByteArray::fromHex("0008")) + record(0, 0xA000, {}) + eof, true, 16, 0,
         both.left(16), "OK"},
        {"empty lines after eof", a + eof + "\r\n\r\n", true, 16, 0, both.left(16), "OK"},
        {"checksum off by one", ":0100000055AA\n:0100010055AA\n" + eof, false, 0, 0, QByteArray(), "\r\n Checksum error in line 2 - ERROR!"},
        {"no colon", "0100000055AA\n", false, 0, 0, QByteArray(), "Unexpected character (0) in line 1 - FILE damaged !"},
        {"no end-of-file record", ":0100000055AA\n", false, 0, 0, QByteArray(), "End-of-file record missing"},
        {"line shorter than its count", ":1000000055AA\n" + eof, false, 0, 0, QByteArray(), "shorter than its byte count"},
        // Each record is read whole or the file is refused: a line that holds
        // two records (a lost line break) flashes both, text after a checksum
        // is no record, and a blank line is nothing at all.
        {"two records on a line", bare(a) + b + eof, true, 32, 0, both, "OK"},
        {"every record on one line", bare(a) + bare(b) + eof, true, 32, 0, both, "OK"},
        {"blank lines before, between and after", "\r\n\n" + a + "\r\n  \t\r\n" + b + "\n" + eof, true, 32, 0, both, "OK"},
        {"LF lines", bare(a) + "\n" + bare(b) + "\n" + bare(eof) + "\n", true, 32, 0, both, "OK"},
        {"CR lines", bare(a) + "\r" + bare(b) + "\r" + bare(eof) + "\r", true, 32, 0, both, "OK"},
        {"CR lines counted", bare(a) + "\r\r" + bare(b) + "x\r" + eof, false, 0, 0, {},
         "Unexpected character (x) in line 3 - FILE damaged !"},
        {"CR LF and LF lines counted", a + "\n" + bare(b) + "x\r\n" + eof, false, 0, 0, {},
         "Unexpected character (x) in line 3 - FILE damaged !"},
        {"no line break at the end", a + b + bare(eof), true, 32, 0, both, "OK"},
        {"blanks after a checksum", bare(a) + "  \r\n" + b + eof, true, 32, 0, both, "OK"},
        {"stray text after a checksum", bare(a) + "xyz\r\n" + b + eof, false, 0, 0, {}, "Unexpected character (x) in line 1 - FILE damaged !"},
        {"a digit after a checksum", bare(a) + "0\r\n" + b + eof, false, 0, 0, {}, "Unexpected character (0) in line 1 - FILE damaged !"},
        {"a blank between records", bare(a) + " " + b + eof, false, 0, 0, {}, "Unexpected character (:) in line 1 - FILE damaged !"},
        {"text after blank lines", a + "\r\n\r\nnot a record\r\n" + eof, false, 0, 0, {}, "Unexpected character (n) in line 4 - FILE damaged !"},
        {"a NUL line", a + QByteArray("\0\r\n", 3) + eof, false, 0, 0, {}, "Unexpected character (0x00) in line 2 - FILE damaged !"},
        // G would read as 7 and the checksum made for that passes.
        {"no hex digit in a record", ":010000005GA8\r\n" + eof, false, 0, 0, {}, "Unexpected character (G) in line 1 - FILE damaged !"},
        {"the second record cut by the line end", bare(a) + ":10001000FFEE\r\n" + eof, false, 0, 0, {}, "Line 1 is shorter than its byte count"},
        {"a record cut by the end of the file", a + ":100010", false, 0, 0, {}, "Line 2 is shorter than its byte count"},
        {"a second record after the end-of-file record", a + bare(eof) + b, true, 16, 0, both.left(16), "OK"},
    };
    QTemporaryDir dir;
    Reader r;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const bool ok = r.read(writeText(dir, "f.hex", c.text));
        EXPECT_EQ(ok, c.ok) << r.terminal.toStdString();
        EXPECT_TRUE(r.terminal.contains(c.message)) << r.terminal.toStdString();
        if (c.absent) {
            EXPECT_FALSE(r.terminal.contains(c.absent)) << r.terminal.toStdString();
        }
        EXPECT_FALSE(r.terminal.contains('\0')) << "a NUL in the terminal";
        if (c.ok) {
            EXPECT_EQ(r.size, c.size);
            EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(r.image.data()) + c.at, c.bytesAt.size()), c.bytesAt);
        }
    }
}

// Records of unknown types are passed over with one line per type, however
// many: a file of them must not flood the terminal.
TEST(ReadHexFile, ReportsUnknownRecordsOncePerType)
{
    const QByteArray seven = record(7, 0, "\x01");
    const QByteArray nine = record(9, 0, "\x02\x03");
    QByteArray text;
    for (int i = 0; i < 20000; ++i)
        text += i % 10 == 5 ? nine : seven;
    text += record(0, 0, "\x55") + ":00000001FF\r\n";
    QTemporaryDir dir;
    Reader r;
    ASSERT_TRUE(r.read(writeText(dir, "flood.hex", text))) << r.terminal.left(2000).toStdString();
    EXPECT_EQ(r.image[0], 0x55);
    EXPECT_EQ(r.terminal.count("Unknown record type"), 2) << r.terminal.left(2000).toStdString();
    EXPECT_TRUE(r.terminal.contains("\n\rUnknown record type 7 ignored in 18000 records, the first in line 1.\n\r"));
    EXPECT_TRUE(r.terminal.contains("\n\rUnknown record type 9 ignored in 2000 records, the first in line 6.\n\r"));
    EXPECT_TRUE(r.terminal.endsWith("OK"));
}

// Only a regular file is read: a FIFO would hold the reader in open() until a
// writer came, a device would never end. Each is refused at once.
TEST(ReadHexFile, RefusesWhatIsNoRegularFileWithoutWaiting)
{
    QTemporaryDir dir;
    const QStringList paths = NoRegularFiles(dir, "fw.hex");
    ASSERT_FALSE(paths.isEmpty());
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        Reader r;
        bool ok = true;
        EXPECT_TRUE(EndsWithoutAWriter(path, [&] { ok = r.read(path); })) << "the reader waits for a writer";
        EXPECT_FALSE(ok);
        EXPECT_TRUE(r.terminal.contains("\r\nNot a regular file - ERROR!\r\n")) << r.terminal.toStdString();
    }
}

// objcopy's files, as they are and with their line breaks lost or doubled:
// the image is the binary, byte for byte.
TEST(ReadHexFile, ReadsObjcopyFilesWhateverTheirLineBreaks)
{
    if (!fwtest::haveObjcopy())
        GTEST_SKIP() << "objcopy missing";
    QTemporaryDir dir;
    const QByteArray bin = fwtest::randomBytes(70000, 55);
    const QByteArray hex = fileText(fwtest::objcopyHex(dir.path(), "fw.hex", bin));
    ASSERT_TRUE(hex.endsWith(":00000001FF\r\n"));
    QByteArray oneLine = hex;
    oneLine.replace("\r\n", "");
    QByteArray doubled = hex;
    doubled.replace("\r\n", "\r\n\r\n");
    QByteArray lf = hex;
    lf.replace("\r\n", "\n");
    Reader r;
    for (const auto &[name, text] : std::vector<std::pair<const char *, QByteArray>>{
             {"as made", hex}, {"one line", oneLine}, {"blank lines between", doubled}, {"LF", lf}}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(r.read(writeText(dir, "f.hex", text))) << r.terminal.toStdString();
        EXPECT_EQ(r.size, std::uint32_t(bin.size()));
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(r.image.data()), bin.size()), bin);
    }
}

// objcopy writes a start address (type 03) when it moves the file: a standard
// record, read without a word.
TEST(ReadHexFile, ReadsMovedObjcopyFilesByteForByte)
{
    if (!fwtest::haveObjcopy())
        GTEST_SKIP() << "objcopy missing";
    QTemporaryDir dir;
    const QByteArray bin = fwtest::randomBytes(70000, 77);
    const QString file = fwtest::objcopyHex(dir.path(), "moved.hex", bin, {"--change-addresses", "0x1000"});
    ASSERT_TRUE(fileText(file).contains(":04000003")) << "objcopy wrote no start address";
    Reader r;
    ASSERT_TRUE(r.read(file)) << r.terminal.toStdString();
    EXPECT_FALSE(r.terminal.contains("Unknown")) << r.terminal.toStdString();
    EXPECT_EQ(r.size, 0x1000u + 70000u);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(r.image.data()) + 0x1000, bin.size()), bin);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(r.image.data()), 0x1000), QByteArray(0x1000, '\0'));
}

TEST(ReadHexFile, ReadsObjcopyFilesAndKeepsToTheImage)
{
    if (!fwtest::haveObjcopy())
        GTEST_SKIP() << "objcopy missing";
    QTemporaryDir dir;
    Reader r;
    // CRLF lines and type 02 records above 64 KiB.
    const QByteArray big = fwtest::randomBytes(70000);
    ASSERT_TRUE(r.read(fwtest::objcopyHex(dir.path(), "big.hex", big)));
    EXPECT_EQ(r.size, 70000u);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(r.image.data()), 70000), big);

    struct Edge {
        qint64 address;
        QStringList extra;
        bool ok;
    };
    const std::vector<Edge> edges = {
        {563199, {"--change-addresses", "563199"}, true},      // the last byte of the image
        {563200, {"--change-addresses", "563200"}, false},     // one past it
        {0x100000, {"--change-addresses", "0x100000"}, false}, // type 04: far beyond, not folded onto 0
    };
    for (const Edge &e : edges) {
        SCOPED_TRACE(e.address);
        const QString file = fwtest::objcopyHex(dir.path(), "edge.hex", QByteArray("\x42"), e.extra);
        EXPECT_EQ(r.read(file), e.ok) << r.terminal.toStdString();
        if (e.ok) {
            EXPECT_EQ(r.size, std::uint32_t(e.address + 1));
            EXPECT_EQ(r.image[std::size_t(e.address)], 0x42);
        } else {
            EXPECT_TRUE(r.terminal.contains("beyond the memory image")) << r.terminal.toStdString();
        }
        EXPECT_EQ(r.image[0], 0) << "nothing folded onto address 0";
    }
}

// Every byte comes from one record, and the file ends at its end-of-file
// record: a file made of two, or with records that fill the same bytes, would
// flash whichever came last.
TEST(ReadHexFile, EndsAtTheEndOfFileRecordAndRefusesOverlappingRecords)
{
    if (!fwtest::haveObjcopy())
        GTEST_SKIP() << "objcopy missing";
    QTemporaryDir dir;
    const QByteArray a = fwtest::randomBytes(100, 31);
    const QByteArray b = fwtest::randomBytes(16, 32);
    const QByteArray eof(":00000001FF\r\n");
    // objcopy's records of `content` at `address`, with or without its end-of-file record.
    auto hex = [&](const QByteArray &content, qint64 address, bool withEnd) {
        QByteArray text = fileText(fwtest::objcopyHex(dir.path(), "part.hex", content,
                                                      {"--change-addresses", QString::number(address)}));
        EXPECT_TRUE(text.endsWith(eof));
        if (!withEnd)
            text.chop(eof.size());
        return text;
    };
    const QByteArray aBody = hex(a, 0, false);
    // Base records: segment 0x1000 and linear 0x0001 both reach 0x10000, linear 0x0002 reaches 0x20000.
    const QByteArray segment1000 = record(2, 0, QByteArray::fromHex("1000"));
    const QByteArray linear1 = record(4, 0, QByteArray::fromHex("0001"));
    const QByteArray linear2 = record(4, 0, QByteArray::fromHex("0002"));
    const int aLines = int(aBody.count('\n'));
    struct Placed {
        std::uint32_t address;
        QByteArray bytes;
    };
    struct Case {
        const char *name;
        QByteArray text;
        bool ok;
        std::uint32_t size;
        std::vector<Placed> placed;   // bytes that must stand in the image
        QString message;              // part of the terminal text
    };
    const std::vector<Case> cases = {
        {"a second file after the end-of-file record", aBody + eof + hex(b, 0, true), true, 100, {{0, a}}, "OK"},
        {"anything after the end-of-file record", aBody + eof + "not a record\r\n" + record(0, 0, "\x01"), true, 100,
         {{0, a}}, "OK"},
        {"a record over part of an earlier one", aBody + hex(b, 90, true), false, 0, {},
         QString("Line %1 overlaps an earlier record at address 0x5A - FILE damaged !").arg(aLines + 1)},
        {"the same record twice", record(0, 0x10, "\x01\x02") + record(0, 0x10, "\x01\x02") + eof, false, 0, {},
         "Line 2 overlaps an earlier record at address 0x10"},
        {"records that only touch", aBody + hex(b, 100, true), true, 116, {{0, a}, {100, b}}, "OK"},
        // Equal 16-bit offsets in other segments are other bytes.
        {"one offset in two segments", hex(b, 0, false) + hex(b, 0x10000, false) + hex(b, 0x20000, true), true, 0x20010,
         {{0, b}, {0x10000, b}, {0x20000, b}}, "OK"},
        {"one offset under a segment and a linear base",
         segment1000 + record(0, 0, "\x01") + linear2 + record(0, 0, "\x02") + eof, true,
         0x20001, {{0x10000, "\x01"}, {0x20000, "\x02"}}, "OK"},
        // And the same byte reached through two bases is the same byte.
        {"one address through two bases",
         segment1000 + record(0, 0, "\x01") + linear1 + record(0, 0, "\x02") + eof, false,
         0, {}, "Line 4 overlaps an earlier record at address 0x10000"},
    };
    Reader r;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const bool ok = r.read(writeText(dir, "f.hex", c.text));
        EXPECT_EQ(ok, c.ok) << r.terminal.toStdString();
        EXPECT_TRUE(QString::fromLatin1(r.terminal).contains(c.message)) << r.terminal.toStdString();
        if (!c.ok)
            continue;
        EXPECT_EQ(r.size, c.size);
        for (const Placed &p : c.placed)
            EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(r.image.data()) + p.address, p.bytes.size()), p.bytes)
                << "at " << p.address;
    }
}

TEST(ReadHexFile, StartsEveryFileOnAClearedImage)
{
    QTemporaryDir dir;
    Reader r;
    ASSERT_TRUE(r.read(writeText(dir, "a.hex", ":0100000055AA\n:00000001FF\n")));
    EXPECT_EQ(r.image[0], 0x55);
    ASSERT_TRUE(r.read(writeText(dir, "b.hex", ":0100100066" + QByteArray::number(0x100 - ((1 + 0x10 + 0x66) & 0xFF), 16).toUpper() + "\n:00000001FF\n")));
    EXPECT_EQ(r.image[0], 0) << "a byte of the earlier file would be flashed in the gap";
    EXPECT_EQ(r.image[0x10], 0x66);
}

// Every file that reads gives the bootloader whole records and at least one
// byte: a file the reader takes only in part, or one without a byte, would
// erase the board and flash what the file never held.
TEST(ReadHexFile, TakesOnlyWholeFilesWithSomethingToFlash)
{
    struct Case {
        const char *name;
        QString file;            // its name, under the test's folder
        QByteArray text;
        QByteArray image;        // the bytes read; empty: refused
        const char *message;     // part of the terminal text
    };
    const QByteArray sixteen = QByteArray::fromHex("00112233445566778899AABBCCDDEEFF");
    const QByteArray eof(":00000001FF\r\n");
    const QByteArray twoRecords = QByteArray::fromHex("00030A0B01" "00020102" "0000");
    const std::vector<Case> cases = {
        // The container rule looks at the file's own name.
        {"HEX in a .svx folder", "old.svx.d/main.hex", record(0, 0, sixteen) + record(0, 0x10, sixteen) + eof,
         sixteen + sixteen, "OK"},
        {"the end record alone", "end.hex", eof, {}, "\r\nNo data in file - ERROR!\r\n"},
        {"data records without bytes", "none.hex", record(0, 0x100, {}) + eof, {}, "No data in file"},
        {"a container of text", "text.svx", "nothing", {},
         "\r\nUnexpected character (n) in line 1, column 1 - FILE damaged !\r\n"},
        // Its f reads as 0x0F.
        {"a container with a stray hex letter", "word.svx", "firmware", {},
         "Unexpected character (i) in line 1, column 2 - FILE damaged !"},
        {"stray text after the first record", "stray.svx", "00 03 0A 0B 01 zz 00 02 01 02", {},
         "Unexpected character (z) in line 1, column 16 - FILE damaged !"},
        {"stray text on a later line", "line.SVX", "00 03\r\n0A 0B 01\n\t00 02 01 0#", {},
         "Unexpected character (#) in line 3, column 12 - FILE damaged !"},
        {"a control character", "nul.svx", QByteArray("00 01 0A\0", 9), {},
         "Unexpected character (0x00) in line 1, column 9 - FILE damaged !"},
        {"a container cut inside its last record", "cut.svx", "00 03 0A 0B 01 00 09 01 02", {},
         "\r\nThe record at byte 5 runs past the end of the file - FILE damaged !\r\n"},
        {"a container with a byte left over", "over.svx", "00 03 0A 0B 01 00 02 01 02 7F", {},
         "The record at byte 9 runs past the end of the file"},
        {"an empty container", "empty.svx", " \r\n\t ", {}, "No data in file - ERROR!"},
        {"two records", "fw.svx", "00 03 0a 0B 1\r\n 0 2 01 02 \r\n0 0", twoRecords, ""},
        {"records in one item each", "dense.SVX", twoRecords.toHex(), twoRecords, ""},
    };
    QTemporaryDir dir;
    Reader r;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(c.file);
        QDir().mkpath(QFileInfo(file).absolutePath());
        const bool ok = r.read(writeText(dir, c.file, c.text));
        EXPECT_EQ(ok, !c.image.isEmpty()) << r.terminal.toStdString();
        EXPECT_TRUE(r.terminal.contains(c.message)) << r.terminal.toStdString();
        if (ok) {
            EXPECT_EQ(r.size, std::uint32_t(c.image.size()));
            EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(r.image.data()), c.image.size() + 1), c.image + '\0');
        }
    }
}

// One rule for the reader, the transfer and the update dialog: a container
// holds ".svx" or ".SVX" in its own name, and the dialog offers it.
TEST(IsContainerFileName, LooksAtTheFilesOwnNameAsTheDialogDoes)
{
    struct Case {
        const char *path;
        bool container;
    };
    const Case cases[] = {
        {"/fw/main.svx", true},   {"/fw/MAIN.SVX", true},          {"/fw/main.svx.txt", true},
        {"main.svx", true},       {"/old.svx.d/main.hex", false},  {"/fw.SVX/main.hcx", false},
        {"/fw/main.hex", false},  {"/fw/mainsvx", false},          {"/fw/main.Svx", false},
    };
    const QStringList patterns = QString::fromLatin1(kFirmwareFileFilter).section('|', 1).split(';');
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(IsContainerFileName(QString::fromLatin1(c.path)), c.container);
        const QString name = QFileInfo(QString::fromLatin1(c.path)).fileName();
        const bool offered = std::any_of(patterns.begin(), patterns.end(), [&](const QString &p) {
            return QRegularExpression(QRegularExpression::wildcardToRegularExpression(p)).match(name).hasMatch();
        });
        if (c.container) {
            EXPECT_TRUE(offered) << "the dialog hides it";
        }
    }
}

TEST(ReadHexFile, RefusesAContainerLargerThanTheImage)
{
    QTemporaryDir dir;
    Reader r;
    QByteArray huge;
    huge.reserve(563201 * 3);
    for (int i = 0; i < 563201; ++i)
        huge += "7F ";
    EXPECT_FALSE(r.read(writeText(dir, "huge.svx", huge)));
    EXPECT_TRUE(r.terminal.contains("too large")) << r.terminal.toStdString();
}

// A container ends once and at its end, and holds a byte to flash: the
// bootloader takes records from 'C' to the record of length 0, and commands
// after it. Any other container is refused before the board is reached.
TEST(ReadHexFile, TakesAContainerThatEndsOnceAndAtItsEnd)
{
    struct Case {
        const char *name;
        QByteArray text;
        const char *message;   // part of the terminal text; empty: read
    };
    const std::vector<Case> cases = {
        {"the end record alone", "00 00", "\r\nNo data in file - ERROR!\r\n"},
        {"records of length 0 only", "00 00 00 00 00 00",
         "\r\nThe record at byte 0 has length 0 and ends the container before its end - FILE damaged !\r\n"},
        // The bytes after the first end would reach the bootloader as commands.
        {"an end record followed by more records", "00 02 AA BB 00 00 00 01 74 00 00",
         "The record at byte 4 has length 0 and ends the container before its end - FILE damaged !"},
        // The leave command would be taken as a record.
        {"no end record", "00 02 AA BB",
         "\r\nThe container does not end with a record of length 0 - FILE damaged !\r\n"},
        {"two end records at the end", "00 01 AA 00 00 00 00", "The record at byte 3 has length 0"},
        {"a length cut in half after the end record", "00 01 AA 00 00 00", "The record at byte 3 has length 0"},
        {"a good container", "00 02 AA BB 00 01 CC 00 00", ""},
    };
    QTemporaryDir dir;
    Reader r;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const bool ok = r.read(writeText(dir, "fw.svx", c.text));
        const QByteArray bytes = QByteArray::fromHex(c.text);
        EXPECT_EQ(ok, !*c.message) << r.terminal.toStdString();
        EXPECT_TRUE(r.terminal.contains(c.message)) << r.terminal.toStdString();
        if (ok) {
            EXPECT_EQ(r.size, std::uint32_t(bytes.size()));
            EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(r.image.data()), bytes.size()), bytes);
        }
    }
}

// A container file cut anywhere, as a copy or a download that broke off
// leaves it, is refused or reads as the whole file: never as fewer records.
// A cut inside a byte of two digits leaves a lone digit ("00 0" of "00 05"),
// which would close the container early; a file that writes small bytes
// with one digit keeps being read.
TEST(ReadHexFile, EveryCutOfAContainerIsRefusedOrIsTheWholeFile)
{
    // Records of 16, 5 and 4 bytes, and one of small bytes only.
    const auto container = [](const std::vector<QByteArray> &records) {
        QByteArray bytes;
        for (const QByteArray &r : records)
            bytes += char(r.size() >> 8) + QByteArray(1, char(r.size())) + r;
        return bytes + QByteArray(2, '\0');
    };
    const QByteArray mixed = container({fwtest::randomBytes(16, 3), fwtest::randomBytes(5, 4), fwtest::randomBytes(4, 5)});
    const QByteArray small = container({QByteArray::fromHex("0102030405"), QByteArray::fromHex("0A0B0C0D")});
    // How writers put the bytes: two digits a byte, a record a line, or all
    // on one line without blanks; one digit where it will do ("%X").
    const auto twoDigits = [](const QByteArray &bytes) {
        QByteArray text;
        for (qsizetype at = 0; at < bytes.size();) {
            const int length = std::uint8_t(bytes[at]) << 8 | std::uint8_t(bytes[at + 1]);
            text += bytes.mid(at, 2 + length).toHex(' ').toUpper() + "\r\n";
            at += 2 + length;
        }
        return text;
    };
    const auto oneDigitWhereItWill = [](const QByteArray &bytes) {
        QByteArray text;
        for (char b : bytes)
            text += QByteArray::number(std::uint8_t(b), 16).toUpper() + ' ';
        return text;
    };
    struct Case {
        const char *name;
        QByteArray bytes;
        QByteArray text;
    };
    const Case cases[] = {
        {"two digits, a record a line", mixed, twoDigits(mixed)},
        {"two digits without blanks", mixed, mixed.toHex()},
        {"one digit where it will do", mixed, oneDigitWhereItWill(mixed)},
        {"small bytes of one digit", small, oneDigitWhereItWill(small)},
    };
    QTemporaryDir dir;
    Reader r;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(r.read(writeText(dir, "fw.svx", c.text))) << r.terminal.toStdString();
        ASSERT_EQ(QByteArray(reinterpret_cast<const char *>(r.image.data()), qsizetype(r.size)), c.bytes);
        for (qsizetype cut = 0; cut < c.text.size(); ++cut) {
            const QByteArray prefix = c.text.left(cut);
            if (!r.read(writeText(dir, "fw.svx", prefix)))
                continue;
            EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(r.image.data()), qsizetype(r.size)), c.bytes)
                << "taken: " << prefix.toStdString();
        }
    }

    // The cut names its byte: "00 05" cut to "00 0" after the first record.
    const QByteArray text = twoDigits(mixed);
    const qsizetype cut = text.indexOf("\r\n00 05") + 6;
    EXPECT_FALSE(r.read(writeText(dir, "fw.svx", text.left(cut))));
    EXPECT_TRUE(r.terminal.contains("\r\nThe last byte (byte 19, line 2, column 4) has one digit after a byte of two"))
        << r.terminal.toStdString();
}

// The one rule the reader and the transfer share.
TEST(CheckContainer, NamesTheFirstRecordAtFault)
{
    using F = ContainerCheck;
    struct Case {
        QByteArray bytes;
        ContainerCheck check;
    };
    const Case cases[] = {
        {QByteArray::fromHex("0001AA0000"), {}},
        {QByteArray::fromHex("0001AA" "0002BBCC" "0000"), {}},
        {QByteArray::fromHex("0001AA00"), {F::RunsPast, 3}},      // a length cut in half
        {QByteArray::fromHex("0001AA0002BB"), {F::RunsPast, 3}},
        {QByteArray::fromHex("FFFF00"), {F::RunsPast, 0}},
        {QByteArray::fromHex("0001AA"), {F::NoEnd, 3}},
        {QByteArray::fromHex("0000"), {F::NoData, 0}},
        {QByteArray(), {F::NoData, 0}},
        {QByteArray::fromHex("00000001AA0000"), {F::EarlyEnd, 0}},
        {QByteArray::fromHex("0001AA0000FF"), {F::EarlyEnd, 3}},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(CheckContainer(reinterpret_cast<const std::uint8_t *>(c.bytes.constData()),
                                   std::uint32_t(c.bytes.size())) == c.check)
            << c.bytes.toHex().toStdString();
}

// A rewrite in place whose times tell nothing: written again and its times
// put back (cp --preserve=timestamps), or written through a shared mapping,
// which moves no time at all. Either lands after the reader took the file's
// state and its bytes, at the warning it writes once the end-of-file record
// is read; the reader refuses the file.
TEST(ReadHexFile, RefusesAFileRewrittenWhoseTimesTellNothing)
{
    const QByteArray data = QByteArray::fromHex("00112233445566778899AABBCCDDEEFF");
    const QByteArray text = record(0, 0, data) + record(6, 0, "\x01") + ":00000001FF\r\n";
    QByteArray other = text;
    other[10] = other[10] == '0' ? '1' : '0'; // a digit of the first data byte
    enum class Rewrite { TimesPutBack, ThroughAMapping };
    for (const Rewrite how : {Rewrite::TimesPutBack, Rewrite::ThroughAMapping}) {
        SCOPED_TRACE(how == Rewrite::TimesPutBack ? "times put back" : "through a mapping");
        QTemporaryDir dir;
        const QString file = writeText(dir, "fw.hex", text);
        const int fd = ::open(QFile::encodeName(file).constData(), O_RDWR);
        ASSERT_GE(fd, 0);
        void *mapped = ::mmap(nullptr, size_t(text.size()), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        ASSERT_NE(mapped, MAP_FAILED);
        char *bytes = static_cast<char *>(mapped);
        // Its page written once now: a later write through the mapping
        // finds it writable and moves no time.
        if (how == Rewrite::ThroughAMapping)
            std::memcpy(bytes, text.constData(), size_t(text.size()));
        struct stat before {};
        ASSERT_EQ(::fstat(fd, &before), 0);
        bool rewritten = false;
        Reader r;
        HexReport report;
        report.Write = [&](const QByteArray &t, const QColor &) {
            r.terminal += t;
            if (!t.contains("Unknown record type") || rewritten)
                return;
            rewritten = true;
            if (how == Rewrite::ThroughAMapping) {
                std::memcpy(bytes, other.constData(), size_t(other.size()));
                return;
            }
            ASSERT_EQ(::pwrite(fd, other.constData(), size_t(other.size()), 0), other.size());
            const timespec times[2] = {before.st_atim, before.st_mtim};
            ASSERT_EQ(::futimens(fd, times), 0);
        };
        bool changed = false;
        EXPECT_FALSE(ReadHexFile(file, r.image.data(), std::uint32_t(r.image.size()), r.size, report, &changed));
        EXPECT_TRUE(rewritten);
        EXPECT_TRUE(changed);
        EXPECT_TRUE(r.terminal.contains("\r\nThe file changed while it was read - ERROR!\r\n")) << r.terminal.toStdString();
        struct stat after {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &after), 0);
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        EXPECT_EQ(fileText(file), other);
        ::munmap(mapped, size_t(text.size()));
        ::close(fd);
    }
}

// A build that writes the firmware file in place while it is read: the
// reader refuses it, or reads one version whole, never a mix of both.
TEST(ReadHexFile, RefusesAFileRewrittenInPlaceWhileItIsRead)
{
    constexpr int kSize = 400000;
    auto hexOf = [](const QByteArray &bin) {
        QByteArray text;
        for (int at = 0; at < bin.size(); at += 16) {
            if (at % 0x10000 == 0)
                text += record(4, 0, QByteArray(1, '\0') + char(at >> 16));
            text += record(0, at & 0xFFFF, bin.mid(at, 16));
        }
        return text + ":00000001FF\r\n";
    };
    const QByteArray binA = fwtest::randomBytes(kSize, 1), binB = fwtest::randomBytes(kSize, 2);
    const QByteArray hexA = hexOf(binA), hexB = hexOf(binB);
    ASSERT_EQ(hexA.size(), hexB.size());
    QTemporaryDir dir;
    const QString file = dir.filePath("fw.hex");

    // The writer starts as the reader opens the file.
    std::mutex mutex;
    std::condition_variable wake;
    bool go = false;
    Reader r;
    int refused = 0;
    for (int round = 0; round < 500 && refused < 3; ++round) {
        writeText(dir, "fw.hex", hexA);
        go = false;
        std::thread writer([&] {
            std::unique_lock lock(mutex);
            wake.wait(lock, [&] { return go; });
            QFile f(file);
            if (!f.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
                return;
            for (qsizetype at = 0; at < hexB.size(); at += 4096)
                f.write(hexB.constData() + at, std::min<qsizetype>(4096, hexB.size() - at));
        });
        HexReport report;
        report.Write = [&](const QByteArray &t, const QColor &) {
            r.terminal += t;
            if (t.contains("Reading file...")) {
                const std::lock_guard lock(mutex);
                go = true;
                wake.notify_one();
            }
        };
        r.terminal.clear();
        bool changed = false;
        const bool ok = ReadHexFile(file, r.image.data(), std::uint32_t(r.image.size()), r.size, report, &changed);
        writer.join();
        if (!ok) {
            EXPECT_TRUE(changed);
            EXPECT_TRUE(r.terminal.contains("\r\nThe file changed while it was read - ERROR!\r\n")) << r.terminal.toStdString();
            ++refused;
            continue;
        }
        EXPECT_FALSE(changed);
        const QByteArray image(reinterpret_cast<const char *>(r.image.data()), kSize);
        ASSERT_TRUE(image == binA || image == binB) << "a mixed image read OK in round " << round;
    }
    EXPECT_EQ(refused, 3) << "the reader never met the writer";
}
