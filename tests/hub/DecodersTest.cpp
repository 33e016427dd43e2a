// The live-data decoders on recorded payloads.
#include "hub/model/LiveData.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <vector>

using namespace hub;
using boardlink::FramePayload;

namespace {
// Reinterprets the array's chars as unsigned bytes and passes its size as an int to the
// FramePayload brace-initialiser.
FramePayload payload(const QByteArray &b) { return {reinterpret_cast<const std::uint8_t *>(b.constData()), int(b.size())}; }
} // namespace

TEST(DebugData, ValuesAndLamps)
{
    // 66 bytes are two lamp bytes, then 32 little-endian 16-bit values at offset 2+2·i. For
    // example, 0x39,0x30 at 4 and 5 give 0x3039 = 12345, and 0x00,0x80 at 64 and 65 give 0x8000,
    // which reads signed as -32768.
    QByteArray rec(66, '\0');
    rec[0] = char(0x0B);   // HelmBoard, SpinBoard, NorthBoard present
    rec[1] = char(0x0E);   // errors: SpinBoard, WayBoard (absent), NorthBoard
    rec[2] = char(0xFF);
    rec[3] = char(0xFF);   // value 0: -1
    rec[4] = char(0x39);
    rec[5] = char(0x30);   // value 1: 12345
    rec[64] = char(0x00);
    rec[65] = char(0x80);  // value 31: -32768
    const auto r = DebugDataRecord::Parse(payload(rec));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Values[0], -1);
    EXPECT_EQ(r->Values[1], 12345);
    EXPECT_EQ(r->Values[31], -32768);

    // Byte 0 holds a present bit and byte 1 an error bit per lamp. Lamp 0, present without error,
    // is Ok. Lamps 1 and 3, present with error, are Error. Lamp 2's error bit without its present
    // bit gives Off.
    struct Case { int lamp; LampState state; bool details; const char *hint; };
    const Case cases[] = {
        {0, LampState::Ok, false, "OK"},
        {1, LampState::Error, false, "ERROR"},   // SpinBoard: red, never details
        {2, LampState::Off, false, "no status information available"},   // error bit of an absent board
        {3, LampState::Error, false, "ERROR"},
    };
    for (const Case &c : cases) {
        const Lamp l = LampFor(*r, c.lamp);
        EXPECT_EQ(l.state, c.state) << c.lamp;
        EXPECT_EQ(l.details, c.details) << c.lamp;
        EXPECT_EQ(l.hint, c.hint) << c.lamp;
    }
    // With 0x05 in both bytes, lamps 0 and 2 are present and in error; unlike lamps 1 and 3 above,
    // these two offer details.
    rec[0] = char(0x05);
    rec[1] = char(0x05);
    EXPECT_TRUE(LampFor(*DebugDataRecord::Parse(payload(rec)), 0).details);
    EXPECT_TRUE(LampFor(*DebugDataRecord::Parse(payload(rec)), 2).details);

    // Dropping the last byte leaves 65 bytes, one short of the 32 values, and Parse returns
    // nothing.
    EXPECT_FALSE(DebugDataRecord::Parse(payload(rec.left(65))));
}

TEST(AnalogNames, CutTrimmedAndWhole)
{
    // The name stops at the first zero byte or after 16 bytes, and outer spaces are trimmed. Byte
    // 0xB0 is read as Latin-1, giving the degree sign, and an empty payload gives an empty name.
    EXPECT_EQ(AnalogLabelName(payload(QByteArray("  Height  \0junk", 15))), "Height");
    EXPECT_EQ(AnalogLabelName(payload("ABCDEFGHIJKLMNOPQRS")), "ABCDEFGHIJKLMNOP");   // 16 without a zero
    EXPECT_EQ(AnalogLabelName(payload(QByteArray("Temp \xB0" "C", 7))), QString::fromUtf8("Temp °C"));
    EXPECT_EQ(AnalogLabelName(payload(QByteArray())), "");
}

TEST(Attitude, AnglesForThe3DView)
{
    // 38 bytes: nick, roll and yaw as little-endian int16 at 0, 2 and 4, the signed stick nick at
    // 6, stick gas at 9 and the first debug value at 14. A 37-byte payload is refused.
    QByteArray rec(38, '\0');
    const std::int16_t nick = -905, roll = 123, yaw = 1799;
    // Each value goes in low byte first, so -905 (0xFC77) is stored as 0x77, 0xFC.
    for (auto [at, v] : {std::pair{0, nick}, {2, roll}, {4, yaw}}) {
        rec[at] = char(v & 0xFF);
        rec[at + 1] = char((v >> 8) & 0xFF);
    }
    rec[6] = char(-16);
    rec[9] = char(100);
    rec[14] = 7;
    const auto r = AttitudeRecord::Parse(payload(rec));
    ASSERT_TRUE(r);
    // Angles are in tenths of a degree; nick and yaw change sign while roll keeps it. So -905
    // gives 90.5, 123 gives 12.3 and 1799 gives -179.9. AttitudeDegrees lists yaw, nick and roll
    // cut toward zero, so -179.9 gives -179.
    const Attitude a = AttitudeOf(*r);
    EXPECT_FLOAT_EQ(a.Nick, 90.5f);
    EXPECT_FLOAT_EQ(a.Roll, 12.3f);
    EXPECT_FLOAT_EQ(a.Yaw, -179.9f);
    const auto deg = AttitudeDegrees(*r);
    EXPECT_EQ(deg[0], -179);   // yaw
    EXPECT_EQ(deg[1], 90);     // nick
    EXPECT_EQ(deg[2], 12);     // roll
    EXPECT_EQ(r->StickNick, -16);
    EXPECT_EQ(r->StickGas, 100);
    EXPECT_EQ(r->DebugValues[0], 7);
    EXPECT_FALSE(AttitudeRecord::Parse(payload(rec.left(37))));
}

TEST(Attitude, BalanceRasterStaysInsideTheRaster)
{
    struct Case { int nick, roll, row, column; QColor color; };
    const Case cases[] = {
        {0, 0, 15, 16, QColor(0, 128, 0)},
        {40, 0, 10, 16, QColor(255, 255, 0)},
        {127, 127, 0, 0, QColor(255, 0, 0)},
        {-128, -128, 31, 31, QColor(255, 0, 0)},   // 32 would lie beyond the last cell
        {-120, -121, 30, 31, QColor(255, 0, 0)},
    };
    for (const Case &c : cases) {
        // The cases show nick moving the row and roll the column. Level gives row 15, column 16 in
        // green, and nick 40 moves up to row 10 in yellow. The extremes are red, with -128 held at
        // index 31, the last of 32 cells.
        const RasterCell cell = BalanceCell(std::int8_t(c.nick), std::int8_t(c.roll));
        EXPECT_EQ(cell.row, c.row) << c.nick;
        EXPECT_EQ(cell.column, c.column) << c.roll;
        EXPECT_EQ(cell.color, c.color) << c.nick;
    }
}

TEST(RemoteDisplay, CharacterSubstitutionsOnEveryLine)
{
    QByteArray page(80, ' ');
    page[0] = char(0xDF);
    page[25] = char(0xE2);
    page[41] = char(0xE1);
    page[62] = char(0xEF);
    page[79] = char(0xF5);
    page[44] = '%';
    EXPECT_EQ(DisplayLine(payload(page), 0), QString::fromUtf8("°") + QString(19, ' '));
    EXPECT_EQ(DisplayLine(payload(page), 1).at(5), QChar(0xDF));
    const QString l3 = DisplayLine(payload(page), 2);
    EXPECT_EQ(l3.at(1), QChar(0xE4));
    EXPECT_EQ(l3.at(4), QChar('%'));
    EXPECT_EQ(DisplayLine(payload(page), 3).at(2), QChar(0xF6));
    EXPECT_EQ(DisplayLine(payload(page), 3).at(19), QChar(0xFC));
    EXPECT_EQ(DisplayLine(payload(page), 3).size(), 20);
}

TEST(LabelCache, FileNameAndContent)
{
    // The name is the first argument followed by key bytes 3, 0, 1 and 4, each as two uppercase
    // hex digits. Kind 2 with key {0x12,0xAB,11,0x0C,1} gives 02 0C 12 AB 01; key byte 2 plays no
    // part.
    std::array<std::uint8_t, 10> key{2, 5, 11, 3, 0};
    EXPECT_EQ(LabelCacheFileName(1, key), "LabelCache/0103020500.dat");
    key = {0x12, 0xAB, 11, 0x0C, 1};
    EXPECT_EQ(LabelCacheFileName(2, key), "LabelCache/020C12AB01.dat");

    QTemporaryDir dir;
    QStringList names;
    for (int i = 0; i < 32; ++i)
        names << QStringLiteral("Name %1").arg(i);
    names[5] = QString::fromUtf8("Höhe");
    // The LabelCache folder does not yet exist in the fresh temporary dir, so the save must create
    // it for the next assert to hold.
    const QString path = dir.filePath("LabelCache/x.dat");
    ASSERT_TRUE(SaveLabelFile(path, names));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray raw = f.readAll();
    // Each name is written on a line ending in CR LF, and "Höhe" is written with ö as the single
    // Latin-1 byte 0xF6.
    EXPECT_TRUE(raw.startsWith("Name 0\r\nName 1\r\n"));
    EXPECT_TRUE(raw.contains("H\xF6he\r\n"));
    EXPECT_EQ(LoadLabelFile(path), names);

    // A short file is no cache: 31 closed lines are 31 names, not 32.
    struct Case { QByteArray content; bool loads; };
    const std::vector<Case> cases = {
        {"a\r\nb\r\n", false},
        {QByteArray("n\r\n").repeated(31), false},
        {QByteArray("n\r\n").repeated(31) + "last", true},          // the last line without its line end
        {QByteArray("n\r\n").repeated(31) + "\r\n", true},          // an empty 32nd name
    };
    for (const Case &c : cases) {
        // Opening with Truncate lets each case fully replace the previous case's content in the
        // same file.
        QFile shortFile(dir.filePath("short.dat"));
        ASSERT_TRUE(shortFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        shortFile.write(c.content);
        shortFile.close();
        EXPECT_EQ(LoadLabelFile(shortFile.fileName()).has_value(), c.loads) << c.content.size();
    }
    // A file that does not exist loads as nothing, just like a short one.
    EXPECT_FALSE(LoadLabelFile(dir.filePath("missing.dat")));
}
