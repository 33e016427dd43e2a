#include "platform/IniFile.h"
#include "../support/FifoReads.h"
#include "../support/PaddedText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <vector>

using platform::TIniFile;

namespace {
QByteArray readAll(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}
void writeAll(const QString &path, const QByteArray &b)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(b);
}
} // namespace

TEST(IniFile, LooksUpWithoutCaseAndTrims)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    writeAll(path, "; comment\r\n[Global]\r\n  Name = Heli 1  \r\nValue=52,5\r\n\r\n[other]\r\nname=x\r\n");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("GLOBAL", "name", "?"), "Heli 1");
    EXPECT_EQ(ini.ReadString("global", "VALUE", "?"), "52,5"); // a comma is just text
    EXPECT_EQ(ini.ReadString("Other", "Name", "?"), "x");
    EXPECT_EQ(ini.ReadString("missing", "Name", "def"), "def");
    EXPECT_EQ(ini.ReadInteger("Global", "Name", 7), 7);
    EXPECT_EQ(ini.ReadSections(), QStringList({"Global", "other"}));
    EXPECT_EQ(ini.ReadSection("global"), QStringList({"Name", "Value"}));
}

TEST(IniFile, WritingReplacesInPlaceAndKeepsTheRest)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    writeAll(path, "; keep me\r\n[Global]\r\nName=old\r\nZ=1\r\n\r\n[Next]\r\nA=1\r\n");
    {
        TIniFile ini(path);
        EXPECT_TRUE(ini.WriteString("GLOBAL", "name", "new"));
        EXPECT_TRUE(ini.WriteInteger("Global", "Added", 5));
        EXPECT_TRUE(ini.WriteFloat("Fresh", "F", 2.5));
    }
    EXPECT_EQ(readAll(path),
              QByteArray("; keep me\r\n[Global]\r\nname=new\r\nZ=1\r\nAdded=5\r\n\r\n[Next]\r\nA=1\r\n\r\n[Fresh]\r\nF=2.5\r\n"));
    TIniFile again(path);
    EXPECT_DOUBLE_EQ(again.ReadFloat("fresh", "f", 0), 2.5);
}

TEST(IniFile, EraseDeleteAndUnwritableFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    TIniFile ini(path);
    ini.WriteString("S", "K", "v");
    ini.WriteString("S", "L", "w");
    ini.DeleteKey("s", "k");
    EXPECT_FALSE(ini.ValueExists("S", "K"));
    EXPECT_TRUE(ini.ValueExists("S", "L"));
    ini.EraseSection("S");
    EXPECT_FALSE(ini.SectionExists("S"));

    // The failure shows when the file is written.
    TIniFile bad(dir.filePath("no/such/folder/x.ini"));
    bad.WriteString("S", "K", "v");
    EXPECT_FALSE(bad.UpdateFile());
    EXPECT_FALSE(bad.LastWriteOk());
}

// A no-break space (0xA0) at either end of a name is white space to the caller's
// names: listed names must be found again, and writing one replaces its entry.
TEST(IniFile, NamesMatchWithoutCaseInsideAndOutsideAscii)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    writeAll(path, "[Gr\xF6\xDF" "e]\r\nW\xC4RME=1\r\nKey=2\r\n");   // Windows-1252
    TIniFile ini(path);
    struct Case { QString section, key; int value; };
    const Case cases[] = {
        {QString::fromUtf8("GR\u00D6\u00DFE"), QString::fromUtf8("w\u00E4rme"), 1},
        {QString::fromUtf8("gr\u00F6\u00DFe"), "KEY", 2},
        {QString::fromUtf8("gr\u00F6\u00DFe"), QString::fromUtf8("\u212Aey"), 2},   // Kelvin sign: folds to k
        {QString::fromUtf8("Gr\u00F6sse"), "Key", 0},
        {QString::fromUtf8("gr\u00F6\u00DFe"), "Ke", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ini.ReadInteger(c.section, c.key, 0), c.value) << c.section.toStdString() << " " << c.key.toStdString();
}

TEST(IniFile, NamesWithNoBreakSpacesAreFoundAsListed)
{
    struct Case { QByteArray file; QString section, key; };
    const Case cases[] = {
        {"[S]\r\n\xA0Key=1\r\n", "S", "Key"},
        {"[S]\r\nKey\xA0\xA0=1\r\n", "S", "Key"},
        {"[\xA0S]\r\nKey=1\r\n", "S", "Key"},
        {"[S\xA0 ]\r\n \xA0Key \xA0=1\r\n", "S", "Key"},
        {"[S]\r\nK\xA0y=1\r\n", "S", QString::fromUtf8("K\u00A0y")},   // inside a name it stays
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    for (const Case &c : cases) {
        writeAll(path, c.file);
        TIniFile ini(path);
        EXPECT_EQ(ini.ReadSections(), QStringList({c.section})) << c.file.toHex().constData();
        const QStringList keys = ini.ReadSection(c.section);
        EXPECT_EQ(keys, QStringList({c.key})) << c.file.toHex().constData();
        for (const QString &k : keys) {
            EXPECT_TRUE(ini.ValueExists(c.section, k));
            EXPECT_EQ(ini.ReadInteger(c.section, k, 0), 1);
            ini.WriteInteger(c.section, k, 2);
            EXPECT_EQ(ini.ReadSection(c.section).size(), 1) << c.file.toHex().constData();
        }
    }
    // The fuzzer's reproducer: a section without a name, a key that is a
    // no-break space alone.
    writeAll(path, "[]\n\xA0=");
    TIniFile ini(path);
    for (const QString &k : ini.ReadSection(""))
        EXPECT_TRUE(ini.ValueExists("", k)) << k.toStdString();
}

// Writing a value under every listed name keeps the sections and keys as they
// were listed: a no-break space in front of "[T]" makes the line a header, not
// an entry "[T]" that a write would turn into a header.
TEST(IniFile, WritingListedKeysKeepsTheLayout)
{
    const QByteArray files[] = {
        "[]\n\xA0[]=",                                   // the fuzzer's reproducer
        "[S]\r\n\xA0[T]=1\r\nK=2\r\n",
        "[S]\r\n\xA0\xA0[T] = 1\r\n[U]\r\n\xA0K\xA0=2\r\n",
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    for (const QByteArray &file : files) {
        writeAll(path, file);
        TIniFile ini(path);
        const QStringList sections = ini.ReadSections();
        QList<QStringList> keys;
        for (const QString &s : sections)
            keys << ini.ReadSection(s);
        for (int i = 0; i < sections.size(); ++i)
            for (const QString &k : keys[i])
                ini.WriteString(sections[i], k, "7");
        ASSERT_TRUE(ini.UpdateFile());
        TIniFile again(path);
        EXPECT_EQ(again.ReadSections(), sections) << file.toHex().constData();
        for (int i = 0; i < sections.size(); ++i) {
            EXPECT_EQ(again.ReadSection(sections[i]), keys[i]) << file.toHex().constData();
            for (const QString &k : keys[i])
                EXPECT_EQ(again.ReadString(sections[i], k, ""), "7");
        }
    }
}

// Writes collect in memory: 150 values reach the disk in one write, through a
// temporary file, on UpdateFile() or when the object goes.
TEST(IniFile, WritesCollectAndReachTheDiskOnce)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    const QByteArray before = "; keep\r\n[Keep]\r\nA=1\r\n";
    writeAll(path, before);
    {
        TIniFile ini(path);
        for (int i = 0; i < 150; ++i)
            EXPECT_TRUE(ini.WriteInteger("Values", QStringLiteral("V%1").arg(i), i * 3));
        EXPECT_EQ(ini.ReadInteger("values", "v149", 0), 447);
        EXPECT_EQ(readAll(path), before);
        EXPECT_EQ(ini.FileWrites(), 0);
        EXPECT_TRUE(ini.UpdateFile());
        EXPECT_EQ(ini.FileWrites(), 1);
        EXPECT_TRUE(ini.UpdateFile());   // nothing new: nothing written
        EXPECT_EQ(ini.FileWrites(), 1);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"a.ini"}));
    }
    {
        TIniFile again(path);
        const QStringList keys = again.ReadSection("Values");
        ASSERT_EQ(keys.size(), 150);
        for (int i = 0; i < 150; ++i) {
            EXPECT_EQ(keys[i], QStringLiteral("V%1").arg(i));
            EXPECT_EQ(again.ReadInteger("Values", keys[i], -1), i * 3);
        }
        EXPECT_TRUE(readAll(path).startsWith(before + "\r\n[Values]\r\nV0=0\r\n"));
        again.WriteString("Keep", "A", "changed");
        again.DeleteKey("Values", "V0");
    }
    TIniFile last(path);
    EXPECT_EQ(last.ReadString("Keep", "A", ""), "changed");
    EXPECT_FALSE(last.ValueExists("Values", "V0"));
    EXPECT_EQ(last.FileWrites(), 0);
}

// Reading only some sections finds in them what reading the whole file finds,
// and leaves the file as it is.
TEST(IniFile, ReadingSomeSectionsFindsWhatTheWholeFileHolds)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    const QByteArray text = "Top=0\r\n[General]\r\nA=1\r\n[Skip]\r\nA=2\r\n [point2] \r\nB=2\r\n[GENERAL]\r\nA=3\r\nC=3\r\n"
                            "[Point1]\r\nB=1\r\n; note\r\n\r\n[Point3]\r\nB=3\r\n";
    writeAll(path, text);
    const QStringList asked{"General", "Point1", "Point2", "Absent"};
    const TIniFile whole(path);
    {
        TIniFile some(path, asked);
        for (const QString &s : asked)
            for (const char *key : {"A", "B", "C"}) {
                SCOPED_TRACE((s + '/' + key).toStdString());
                EXPECT_EQ(some.ReadString(s, key, "?"), whole.ReadString(s, key, "?"));
                EXPECT_EQ(some.ValueExists(s, key), whole.ValueExists(s, key));
                EXPECT_EQ(some.ReadSection(s), whole.ReadSection(s));
            }
        // A second [General] is never looked in; sections not asked for are not there.
        EXPECT_EQ(some.ReadString("General", "C", "?"), "?");
        EXPECT_EQ(some.ReadSections(), QStringList({"General", "point2", "Point1"}));
        EXPECT_FALSE(some.SectionExists("Point3"));

        // What it holds is not the file: it writes nothing.
        some.WriteString("General", "A", "9");
        EXPECT_EQ(some.ReadString("General", "A", "?"), "9");
        EXPECT_FALSE(some.UpdateFile());
        EXPECT_FALSE(some.LastWriteOk());
    }
    EXPECT_EQ(readAll(path), text);
}

// A line longer than any the program writes ends the read, in either reader:
// the file is refused, reads as empty and takes no write that would lose it.
TEST(IniFile, ALineLongerThanTheLimitRefusesTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    const QByteArray longest(platform::kMaxIniLineLength, 'x');
    const QByteArray tooLong = longest + 'x';
    struct Case {
        const char *name;
        QByteArray text;
        qint64 refusedLine; // 0: read
    };
    const std::vector<Case> cases = {
        {"the longest line taken", "[General]\r\nA=" + longest.mid(2) + "\r\n[Point1]\r\nB=1\r\n", 0},
        {"the longest line taken, LF and no end", "[General]\nA=" + longest.mid(2), 0},
        {"a longer line before the sections", tooLong + "\r\n[General]\r\nA=1\r\n[Point1]\r\nB=1\r\n", 1},
        {"a longer value in a section", "[General]\r\nA=" + tooLong + "\r\n[Point1]\r\nB=1\r\n", 2},
        {"a longer last line without its end", "[General]\r\nA=1\r\n[Point1]\r\nB=" + tooLong, 4},
        {"a line of zeros without end", "[General]\r\n" + QByteArray(4 * platform::kMaxIniLineLength, '\0'), 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeAll(path, c.text);
        const bool refused = c.refusedLine > 0;
        TIniFile whole(path);
        const TIniFile some(path, {"General", "Point1"});
        for (const TIniFile *ini : {static_cast<const TIniFile *>(&whole), &some}) {
            EXPECT_EQ(ini->Refused(), refused);
            EXPECT_EQ(ini->RefusedLine(), c.refusedLine);
            EXPECT_EQ(ini->SectionExists("General"), !refused);
        }
        if (!refused) {
            EXPECT_EQ(whole.ReadString("General", "A", "?").size(), platform::kMaxIniLineLength - 2);
            EXPECT_EQ(some.ReadString("General", "A", "?"), whole.ReadString("General", "A", "?"));
            continue;
        }
        whole.WriteString("General", "A", "1");
        EXPECT_FALSE(whole.UpdateFile());
        EXPECT_EQ(readAll(path), c.text) << "the file stays as it was";
    }
}

// The sections asked for are found by their names without regard to case,
// inside and outside ASCII, however many others come before them.
TEST(IniFile, ReadingSomeSectionsFindsThemWithoutCase)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    QByteArray text;
    for (int n = 0; n < 2000; ++n)
        text += "[Other" + QByteArray::number(n) + "]\r\nA=0\r\n";
    text += "[GR\xD6\xDF" "E]\r\nA=1\r\n[point7]\r\nA=2\r\n[Kelvin]\r\nA=3\r\n[Last]\r\nA=4\r\n";   // Windows-1252
    writeAll(path, text);
    const QStringList asked{QString::fromUtf8("gr\u00F6\u00DFe"), "POINT7", QString::fromUtf8("\u212Aelvin"), "Point7", "Absent"};
    const TIniFile some(path, asked);
    EXPECT_EQ(some.ReadInteger(QString::fromUtf8("Gr\u00F6\u00DFe"), "A", 0), 1);
    EXPECT_EQ(some.ReadInteger("Point7", "A", 0), 2);
    EXPECT_EQ(some.ReadInteger("kelvin", "A", 0), 3);
    EXPECT_FALSE(some.SectionExists("Last"));
    EXPECT_EQ(some.ReadSections().size(), 3);
}

// A file larger than its limit is refused by its size, before it is read,
// in either reader and whatever it holds: it reads as empty, and no write of
// the object reaches it. A file of the limit's size is read.
TEST(IniFile, AFileOverItsLimitIsRefusedAndNeverWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    const QByteArray head = "[General]\r\nA=1\r\n";
    struct Case {
        const char *name;
        qint64 limit; // 0: the limit when none is named
        qint64 size;
        bool sparse;  // zeros without a line end, grown by QFile::resize
    };
    const qint64 standard = platform::kMaxIniFileBytes;
    const std::vector<Case> cases = {
        {"at the standard limit", 0, standard, false},
        {"one byte over the standard limit", 0, standard + 1, false},
        {"at a limit of its own", 4096, 4096, false},
        {"one byte over a limit of its own", 4096, 4097, false},
        {"a sparse GiB", 4096, qint64(1) << 30, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray text;
        if (c.sparse) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(head) == head.size() && f.resize(c.size));
        } else {
            text = PaddedText(head, c.size);
            writeAll(path, text);
        }
        ASSERT_EQ(QFileInfo(path).size(), c.size);
        const qint64 limit = c.limit ? c.limit : standard;
        const bool over = c.size > limit;
        TIniFile whole = c.limit ? TIniFile(path, TIniFile::Read, c.limit) : TIniFile(path);
        const TIniFile some = c.limit ? TIniFile(path, {"General"}, c.limit) : TIniFile(path, {"General"});
        for (const TIniFile *ini : {static_cast<const TIniFile *>(&whole), &some}) {
            EXPECT_EQ(ini->Refused(), over);
            EXPECT_EQ(ini->TooLarge(), over);
            EXPECT_EQ(ini->RefusedLine(), 0);
            EXPECT_EQ(ini->MaxBytes(), limit);
            EXPECT_EQ(ini->ReadInteger("General", "A", 0), over ? 0 : 1);
        }
        if (!over)
            continue;
        // What the file held is not known: writing it would lose it.
        whole.WriteString("General", "A", "2");
        EXPECT_FALSE(whole.UpdateFile());
        EXPECT_FALSE(whole.LastWriteOk());
        EXPECT_EQ(QFileInfo(path).size(), c.size);
        if (!c.sparse) {
            EXPECT_EQ(readAll(path), text) << "the file stays as it was";
        }
    }
}

// A FIFO, folder or device picked as a file: both readers return at once,
// refuse it as over any limit and never write over it.
TEST(IniFile, WhatIsNoRegularFileIsRefusedWithoutWaiting)
{
    QTemporaryDir dir;
    const QStringList paths = NoRegularFiles(dir, QStringLiteral("a.ini"));
    ASSERT_FALSE(paths.isEmpty());
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        const QFileInfo before(path);
        std::optional<TIniFile> whole, some;
        ASSERT_TRUE(EndsWithoutAWriter(path, [&] {
            whole.emplace(path);
            some.emplace(path, QStringList{QStringLiteral("General")});
        }));
        for (const TIniFile *ini : {&*whole, &*some}) {
            EXPECT_TRUE(ini->Refused());
            EXPECT_TRUE(ini->TooLarge());
        }
        whole->WriteString("General", "A", "2");
        EXPECT_FALSE(whole->UpdateFile());
        const QFileInfo after(path);
        EXPECT_EQ(after.isFile(), before.isFile());
        EXPECT_EQ(after.isDir(), before.isDir());
    }
}

// A file of a million sections: the lookups of a parameter file's load, which
// look in a few sections behind all the others, find their values without
// passing the sections they do not look in.
TEST(IniFile, LookupsDoNotPassTheSectionsTheyDoNotLookIn)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.svp");
    constexpr int kOthers = 1000000;
    const char *const sections[] = {"Setup", "Channels", "Stick", "Altitude", "Gyro"};
    constexpr int kKeys = 30; // 150 lookups, as many as a parameter file's load makes
    {
        QByteArray text;
        text.reserve(16 * kOthers);
        for (int n = 0; n < kOthers; ++n)
            text += "[S" + QByteArray::number(n) + "]\n";
        for (const char *s : sections) {
            text += QByteArray("[") + s + "]\n";
            for (int k = 0; k < kKeys; ++k)
                text += "Key" + QByteArray::number(k) + '=' + QByteArray::number(k * 7 % 256) + '\n';
        }
        writeAll(path, text);
    }
    const TIniFile ini(path, TIniFile::Read, qint64(1) << 30);
    ASSERT_FALSE(ini.Refused());
    for (const char *s : sections)
        for (int k = 0; k < kKeys; ++k)
            ASSERT_EQ(ini.ReadInteger(s, "key" + QString::number(k), -1), k * 7 % 256) << s << k;
    EXPECT_EQ(ini.ReadInteger("S999999", "Key0", -1), -1);
    EXPECT_TRUE(ini.SectionExists("s500000"));
    // Each section looked in is passed once, its keys indexed; the others never.
    EXPECT_LE(ini.LinesLookedAt(), qint64(std::size(sections)) * kKeys);
}

// A section, key or value that would not read back as the one line written
// (a line feed that would start lines of its own, a ']' that would cut a
// section name short, an entry read as a header or comment) is refused, and
// the object no longer writes its file: a save would lose that value while
// saying it was saved.
TEST(IniFile, WhatWouldNotReadBackAsOneLineIsRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.ini");
    const QByteArray text = "[S]\r\nK=old\r\n";
    struct Case {
        const char *name;
        QString section, key, value;
    };
    const QString nul(QChar(0));
    const std::vector<Case> cases = {
        {"a line feed in a value", "S", "K", "x\n[Point1]\nLatitude=1"},
        {"a line feed in a key", "S", "K\n[T]\nL", "1"},
        {"a line feed in a section", "S]\n[T", "K", "1"},
        {"a ']' in a section", "T]x", "K", "1"},
        {"a key read as a header", "S", "[T]", "1"},
        {"an entry read as a header", "S", "[T", "]"},
        {"a key read as a comment", "S", " ;K", "1"},
        // Windows-1252 has no code for these: they would come back as '?'.
        {"a value outside the code page", "S", "Name", QString::fromUtf8("Łódź")},
        {"a key outside the code page", "S", QString::fromUtf8("Größe✓"), "1"},
        {"a section outside the code page", QString::fromUtf8("Сет"), "K", "1"},
        {"a character beyond 16 bits", "S", "K", QString::fromUtf8("a\U0001F600")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeAll(path, text);
        {
            TIniFile ini(path);
            EXPECT_FALSE(ini.WriteString(c.section, c.key, c.value));
            EXPECT_TRUE(ini.WriteString("S", "Other", "1"));
            EXPECT_FALSE(ini.UpdateFile());
        }
        EXPECT_EQ(readAll(path), text);
    }
    // The refusal names the character and where it stands.
    {
        writeAll(path, text);
        TIniFile ini(path);
        EXPECT_TRUE(ini.WriteString("S", "Euro", QString::fromUtf8("5 € ©")));
        EXPECT_FALSE(ini.WriteString("S", "Name", QString::fromUtf8("Łódź")));
        EXPECT_FALSE(ini.UpdateFile());
        EXPECT_EQ(ini.LastWriteError(), QString::fromUtf8("The character \"Ł\" (U+0141) in Name=Łódź has no code in "
                                                          "Windows-1252, the file's character set."));
        EXPECT_EQ(ini.WriteRefusal(), ini.LastWriteError());
    }
    EXPECT_EQ(readAll(path), text);
    // Values that read back as written.
    {
        TIniFile ini(path);
        EXPECT_TRUE(ini.WriteString("S", "K", "a=b ; [c]\r[d]" + nul + "e"));
        EXPECT_TRUE(ini.WriteString("S", "[K", "1"));
        EXPECT_TRUE(ini.WriteString("S\r" + nul, "K\r" + nul, "2"));
        EXPECT_TRUE(ini.WriteFloat("S", "Small", -0.0000001));
        EXPECT_TRUE(ini.WriteFloat("S", "Large", 1e20));
        EXPECT_TRUE(ini.UpdateFile());
    }
    const QByteArray back = readAll(path);
    EXPECT_TRUE(back.contains("\r\nSmall=-0.0000001\r\n")) << back.toStdString();
    EXPECT_TRUE(back.contains("\r\nLarge=100000000000000000000\r\n")) << back.toStdString();
    const TIniFile again(path);
    EXPECT_EQ(again.ReadString("S", "K", ""), "a=b ; [c]\r[d]" + nul + "e");
    EXPECT_EQ(again.ReadString("S", "[K", ""), "1");
    EXPECT_EQ(again.ReadString("S\r" + nul, "K\r" + nul, ""), "2");
    EXPECT_EQ(again.ReadSections(), (QStringList{"S", "S\r" + nul}));
    EXPECT_EQ(again.ReadFloat("S", "Small", 0), -0.0000001);
}

// A file that begins with a UTF-8 byte order mark is UTF-8 text: names and
// values read as UTF-8, in the whole file as in some of its sections (a
// name may end in the 0xA0 byte of a character, which in Windows-1252 is a
// blank), and a value written takes UTF-8 too, the mark kept. Bytes that are
// no UTF-8 read as Windows-1252.
TEST(IniFile, AFileWithAByteOrderMarkIsUtf8Text)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("marked.ini");
    const QByteArray mark("\xEF\xBB\xBF");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(mark + "[Caf\xC3\xA9]\r\nMapfile=K\xC3\xB6ln.jpg\r\nN\xC3\xA0=\xC3\xA0\r\nOld=K\xF6ln\r\n[S\xC3\xBC" "d]\r\nA=1\r\n");
    }
    const QString cafe = QString::fromUtf8("Café");
    {
        TIniFile whole(path);
        EXPECT_EQ(whole.ReadSections(), (QStringList{cafe, QString::fromUtf8("Süd")}));
        EXPECT_EQ(whole.ReadSection(cafe), (QStringList{"Mapfile", QString::fromUtf8("Nà"), "Old"}));
        EXPECT_EQ(whole.ReadString(cafe, "Mapfile", ""), QString::fromUtf8("Köln.jpg"));
        EXPECT_EQ(whole.ReadString(cafe, QString::fromUtf8("NÀ"), ""), QString::fromUtf8("à"));
        EXPECT_EQ(whole.ReadString(cafe, "Old", ""), QString::fromUtf8("Köln"));
        const TIniFile some(path, QStringList{QString::fromUtf8("SÜD")});
        EXPECT_EQ(some.ReadString(QString::fromUtf8("süd"), "A", ""), "1");
        // Any character: the file is UTF-8.
        ASSERT_TRUE(whole.WriteString(cafe, "Mapfile", QString::fromUtf8("Łódź.jpg")));
        ASSERT_TRUE(whole.UpdateFile());
    }
    const QByteArray text = readAll(path);
    EXPECT_TRUE(text.startsWith(mark + "[Caf\xC3\xA9]\r\nMapfile=\xC5\x81\xC3\xB3" "d\xC5\xBA.jpg\r\n")) << text.toStdString();
    EXPECT_EQ(TIniFile(path).ReadString(cafe, "Mapfile", ""), QString::fromUtf8("Łódź.jpg"));
}
