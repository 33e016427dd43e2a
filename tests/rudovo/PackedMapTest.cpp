// The utility library as the map window binds it: packed maps made by
// Python's zipfile unpack to the two fixed picture names and to nothing else.
#include "../support/SvzFiles.h"

#include "navigation/mapsources/UtilityLibrary.h"

#include "platform/ProgramFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace svz_test;

namespace {

// Builds a picture that passes for a JPEG: the JPEG start-of-image and APP0 markers, size fill
// bytes, then the end-of-image marker. The default size gives 4 + 600 + 2 = 606 bytes. Each
// picture gets its own fill character, so a test can tell which picture landed under which name.
QByteArray jpegBytes(char fill, int size = 600)
{
    QByteArray b("\xFF\xD8\xFF\xE0", 4);
    b += QByteArray(size, fill);
    b += QByteArray("\xFF\xD9", 2);
    return b;
}

// Each test gets a fresh temporary directory and a library loaded beside RUDOVO_LIBRARY. The
// member folder is the unpack target that every ReadSVZ call writes into.
class PackedMaps : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Load is given a folder, with a trailing '/', not a file. absolutePath drops the
        // library's file name.
        lib.Load(QFileInfo(QStringLiteral(RUDOVO_LIBRARY)).absolutePath() + '/');
        // These two asserts stop the test early when the built library does not fit or cannot read
        // packed maps. Without them, later failures would not point at the real cause.
        ASSERT_TRUE(lib.VersionFits());
        ASSERT_TRUE(lib.PackedMaps());
        // The target ends in '/' because the tests append picture names to it directly. Only its
        // parent is created here; the pictures appear in the target after ReadSVZ.
        folder = dir.filePath("inner/.$$$tmp$$/");
        QDir().mkpath(dir.filePath("inner"));
    }
    // Writes raw bytes to a file in the temporary directory and returns the file's path. It
    // supplies inputs that are not archives.
    QString text(const char *name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(QLatin1String(name));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    // Hidden files are listed as well, so a stray dot-file would also break a comparison. Sorting
    // by name gives the expected lists a fixed order.
    QStringList unpacked() const { return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    QTemporaryDir dir;
    nav::UtilityLibrary lib;
    QString folder;
};

TEST_F(PackedMaps, PicturesArriveUnderTheirFixedNames)
{
    // Each case holds the archive entries and the bytes expected under svmapgen.jpg (first) and
    // svmapgen1.jpg (second).
    struct Case {
        const char *what;
        QList<Entry> entries;
        QByteArray first, second;
    } cases[] = {
        {"by name, any folder, any order",
         {{"maps/svmapgen1.JPG", {}, jpegBytes('b'), true}, {"readme.txt", {}, "hello"},
          {"maps/svmapgen.jpg", {}, jpegBytes('a')}},
         jpegBytes('a'), jpegBytes('b')},
        {"the first two pictures in order", {{"one.jpg", {}, jpegBytes('1'), true}, {"two.jpeg", {}, jpegBytes('2')}},
         jpegBytes('1'), jpegBytes('2')},
        {"one picture serves for both", {{"only.jpg", {}, jpegBytes('o')}}, jpegBytes('o'), jpegBytes('o')},
    };
    for (const Case &c : cases) {
        const QString svz = dir.filePath("map.SVZ");
        ASSERT_TRUE(MakeSvz(svz, c.entries)) << c.what;
        // A return of 1 means the pictures were unpacked.
        EXPECT_EQ(lib.ReadSVZ(svz, folder), 1) << c.what;
        EXPECT_EQ(unpacked(), QStringList({"svmapgen.jpg", "svmapgen1.jpg"})) << c.what;
        EXPECT_EQ(ReadAll(folder + "svmapgen.jpg"), c.first) << c.what;
        EXPECT_EQ(ReadAll(folder + "svmapgen1.jpg"), c.second) << c.what;
        // Each case must start with an empty target, so the folder is removed between cases. The
        // next line checks that the folder itself is gone, not just emptied.
        nav::RemoveMapTempFolder(folder);
        EXPECT_FALSE(QFileInfo::exists(folder)) << c.what;
    }
}

TEST_F(PackedMaps, NamesFromTheArchiveAreNeverWritten)
{
    const QString outside = dir.filePath("x.jpg");
    const QString absolute = dir.filePath("absolute.jpg");
    const QString svz = dir.filePath("evil.svz");
    ASSERT_TRUE(MakeSvz(svz, {{"../x.jpg", {}, jpegBytes('x')}, {absolute, {}, jpegBytes('y')},
                              {"../../inner/.$$$tmp$$/../escape.jpg", {}, jpegBytes('z')}}));
    // The archive still unpacks, but only under the two fixed names. No path taken from an entry
    // is ever used.
    EXPECT_EQ(lib.ReadSVZ(svz, folder), 1);
    EXPECT_FALSE(QFileInfo::exists(outside));
    EXPECT_FALSE(QFileInfo::exists(absolute));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("inner/escape.jpg")));
    EXPECT_EQ(unpacked(), QStringList({"svmapgen.jpg", "svmapgen1.jpg"}));
    // Only the archive sits in the temporary directory's root, so nothing escaped into it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"evil.svz"}));
}

TEST_F(PackedMaps, DamagedHugeOrForeignArchivesGiveZeroAndWriteNothing)
{
    struct Case {
        const char *what;
        QList<Entry> entries;
    } cases[] = {
        {"a 1 GiB entry (declared)", {{"svmapgen.jpg", {}, jpegBytes('a'), false, Q_INT64_C(1) << 30}}},
        {"just over 64 MiB (declared)", {{"svmapgen.jpg", {}, jpegBytes('a'), false, 64 * 1024 * 1024 + 1}}},
        {"a damaged picture", {{"svmapgen.jpg", {}, jpegBytes('a')}, {"svmapgen1.jpg", {}, jpegBytes('b'), true, -1, true}}},
        {"no JPEG inside", {{"svmapgen.jpg", {}, "GIF89a not a jpeg"}}},
        {"no picture at all", {{"notes.txt", {}, "hello"}}},
    };
    for (const Case &c : cases) {
        const QString svz = dir.filePath("bad.svz");
        ASSERT_TRUE(MakeSvz(svz, c.entries)) << c.what;
        // Any of these failures returns 0 and leaves the target empty. This includes the damaged
        // case, whose first picture is sound but is not written either. The declared-size cases
        // put the limit at 64 MiB: 67108865 bytes is refused.
        EXPECT_EQ(lib.ReadSVZ(svz, folder), 0) << c.what;
        EXPECT_TRUE(unpacked().isEmpty()) << c.what;
    }
    // A plain text file, a path that does not exist and an empty path all give 0.
    EXPECT_EQ(lib.ReadSVZ(text("plain.svz", "this is no archive"), folder), 0);
    EXPECT_EQ(lib.ReadSVZ(dir.filePath("missing.svz"), folder), 0);
    EXPECT_EQ(lib.ReadSVZ(QString(), folder), 0);
    EXPECT_TRUE(unpacked().isEmpty());
}

TEST_F(PackedMaps, NoLibraryNoPackedMaps)
{
    nav::UtilityLibrary none;
    // The temporary directory holds no library. The calls below must then report no support, and
    // ReadSVZ must return 0.
    none.Load(dir.path() + '/');
    EXPECT_FALSE(none.VersionFits());
    EXPECT_FALSE(none.PackedMaps());
    EXPECT_EQ(none.ReadSVZ(dir.filePath("x.svz"), folder), 0);
}

} // namespace
