#include "platform/IniFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

    TIniFile bad(dir.filePath("no/such/folder/x.ini"));
    EXPECT_FALSE(bad.WriteString("S", "K", "v"));
}
