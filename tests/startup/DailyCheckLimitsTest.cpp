// The daily check at start against bad servers: it shows in the window while
// it runs, ends within its limits without storing its date, and ends with
// the program.
#include "StartupFixture.h"

#include "../support/FileServer.h"
#include "../support/WaitUntil.h"

#include "common/fetch/FetchPolicy.h"
#include "link/windows/UUpdate.h"

#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

class DailyCheck : public StartupFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartupFixture::SetUp());
        Store("InstallerVersion", "V2.22a");
        Store("ComPort1.Port", dir.filePath("no-such-tty"));
        Store("LastUpdateCheck", 0.0);
        QDir().mkpath(dir.filePath("www"));
        server = std::make_unique<FileServer>(QStringList{dir.filePath("www"), dir.filePath("server.log")},
                                              dir.filePath("server.log"));
        ASSERT_GT(server->port, 0);
    }
    void TearDown() override
    {
        StartupFixture::TearDown();
        fetch::SetTimeScale(1.0);
        server.reset();
    }
    // The program starts with the list at `path`; its first show starts the check.
    void startWithList(const QString &path)
    {
        platform::TFormStorage update(QStringLiteral("Update"));
        update.WriteString("WebHost", "localhost");
        update.WriteString("VersionListUrl", server->Url(path));
        update.WriteString("FirmwareNoticeUrl", server->Url("SV-Firmware-Notice.txt"));
        update.Flush();
        ASSERT_TRUE(startup::CreateWindows(start));
        FMain->show();
        FMain->TimerStartDebug->stop();
        ASSERT_TRUE(FUpdate && FUpdate->CheckRunning());
        ASSERT_TRUE(waitUntil([&] { return server->Asked("/" + path); }, 20000));
    }
    QStringList lines() const { return FUpdate->MText->toPlainText().split('\n'); }
    std::unique_ptr<FileServer> server;
};

TEST_F(DailyCheck, ASilentServerShowsInTheWindowAndEndsTheCheck)
{
    fetch::SetTimeScale(0.05);
    startWithList("silent/SV-Versions.txt");
    // Opened while the check runs: its lines stay, and the button says it runs.
    FUpdate->show();
    EXPECT_TRUE(lines().contains("Requesting version list...")) << lines().join('|').toStdString();
    EXPECT_FALSE(lines().join('|').contains("No previous version-data found"));
    FUpdate->BCheckForUpdates->click();
    EXPECT_EQ(lines().back(), "The version check is still running...");
    ASSERT_TRUE(waitUntil([&] { return !FUpdate->CheckRunning(); }, 20000));
    EXPECT_TRUE(lines().contains("ERROR: no answer")) << lines().join('|').toStdString();
    EXPECT_EQ(platform::TFormStorage(QStringLiteral("Setup")).ReadFloat("LastUpdateCheck", 0), 0.0);
    EXPECT_TRUE(waitUntil([&] { return server->Closed("/silent/SV-Versions.txt"); }, 20000));
}

// A body without end: the check ends at the size limit, leaving nothing.
TEST_F(DailyCheck, AnEndlessBodyEndsAtItsLimit)
{
    startWithList("endless/200/SV-Versions.txt");
    ASSERT_TRUE(waitUntil([&] { return !FUpdate->CheckRunning(); }, 20000));
    EXPECT_TRUE(lines().contains("ERROR: reply too large")) << lines().join('|').toStdString();
    EXPECT_EQ(platform::TFormStorage(QStringLiteral("Setup")).ReadFloat("LastUpdateCheck", 0), 0.0);
    EXPECT_EQ(QDir(TFUpdate::DownloadsFolder()).entryList(QDir::Files), QStringList());
}

// The program's end ends a fetch that is still running.
TEST_F(DailyCheck, TheProgramsEndEndsTheFetch)
{
    startWithList("drip/SV-Versions.txt");
    startup::DestroyWindows();
    EXPECT_TRUE(waitUntil([&] { return server->Closed("/drip/SV-Versions.txt"); }, 20000));
    EXPECT_EQ(QDir(dir.filePath("prog/Downloads")).entryList(QDir::Files), QStringList());
}

} // namespace
