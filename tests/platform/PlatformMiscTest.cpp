#include "platform/Cp1252.h"
#include "platform/Delay.h"
#include "platform/ProgramFolder.h"
#include "platform/RegularFile.h"

#include "../support/PrivateUserFolders.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

TEST(Cp1252, RoundTripsTheHighCodes)
{
    const QByteArray bytes("\x80\x8a\x9f\xe4\xfc\xdf", 6);
    const QString text = platform::FromCp1252(bytes);
    EXPECT_EQ(text, QString::fromUtf8("€ŠŸäüß"));
    EXPECT_EQ(platform::ToCp1252(text), bytes);
    EXPECT_EQ(platform::ToCp1252(QString::fromUtf8("\u4e2d")), QByteArray("?"));
}

TEST(ProgramFolder, WritesGoToTheDataFolderWhenTheProgramFolderIsNotWritable)
{
    QTemporaryDir prog, user;
    const PrivateUserFolders folders(user.path());
    // The user's data folder is Qt's: under XDG_DATA_HOME.
    const QString data = PrivateUserFolders::DataFolder();
    ASSERT_TRUE(data.startsWith(user.path() + "/share/")) << data.toStdString();
    {
        const platform::ScopedProgramFolder programFolder(prog.path());
        EXPECT_EQ(platform::BesideProgramForWrite("x.txt"), prog.path() + "/x.txt");
    }
    // An installed program's folder we can't write to (a folder that isn't
    // there behaves the same, also for root).
    const QString installed = prog.path() + "/not-there";
    const platform::ScopedProgramFolder programFolder(installed);
    EXPECT_EQ(platform::BesideProgramForWrite("x.txt"), data + "x.txt");
    EXPECT_TRUE(QFileInfo(data).isDir()) << "made when missing";
    // Reads look in the data folder first, then beside the program.
    EXPECT_EQ(platform::BesideProgramForRead("y.txt"), installed + "/y.txt");
    QFile f(data + "y.txt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(platform::BesideProgramForRead("y.txt"), data + "y.txt");
}

TEST(ProgramFolder, AMovedFolderComesBackWhenItsScopeEnds)
{
    const QString own = platform::ProgramFolder();
    {
        const platform::ScopedProgramFolder outer("/tmp/outer");
        {
            const platform::ScopedProgramFolder inner("/tmp/inner");
            EXPECT_EQ(platform::ProgramFolder(), "/tmp/inner/");
        }
        EXPECT_EQ(platform::ProgramFolder(), "/tmp/outer/");
    }
    EXPECT_EQ(platform::ProgramFolder(), own);
}

TEST(Delay, KeepsEventsRunningAndEndsWhenTerminating)
{
    // Due at once: the delay runs it however late its own wait begins.
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    platform::Delay(40);
    EXPECT_TRUE(fired);

    // Ten minutes, past the test's watchdog: only the flag can end it.
    constexpr int kLongMs = 600000;
    QTimer::singleShot(20, [] { platform::SetTerminating(true); });
    QElapsedTimer t;
    t.start();
    platform::Delay(kLongMs);
    EXPECT_LT(t.elapsed(), kLongMs);
    platform::SetTerminating(false);
}

// A file whose size reads 0 and never ends (/proc's pagemap) is read to the
// limit and one byte, in a buffer no larger than that.
TEST(ReadAtMost, AnEndlessFileTakesNoMoreRoomThanTheLimit)
{
    QFile endless(QStringLiteral("/proc/self/pagemap"));
    if (!endless.open(QIODevice::ReadOnly) || endless.size() != 0 || endless.read(1).isEmpty())
        GTEST_SKIP() << "no /proc/self/pagemap that reads size 0";
    for (const qint64 limit : {qint64(3) << 20, (qint64(5) << 20) + 7}) {
        SCOPED_TRACE(limit);
        ASSERT_TRUE(endless.seek(0));
        const std::optional<QByteArray> bytes = platform::ReadAtMost(endless, limit);
        ASSERT_TRUE(bytes.has_value());
        EXPECT_EQ(bytes->size(), limit + 1);
        EXPECT_LE(bytes->capacity(), limit + 1);
    }
}
