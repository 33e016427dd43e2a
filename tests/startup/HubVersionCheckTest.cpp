// The daily version check against a local file server, with the program
// started into the hub and the hub left open: the list that is on its way
// when the hub's modal show begins is saved in its place, the firmware
// notice follows and the date of the check is stored, all while the hub is
// shown.
#include "StartupFixture.h"

#include "../support/FileServer.h"
#include "../support/SimBoardsPty.h"
#include "../support/WaitUntil.h"
#include "../support/WhenModal.h"

#include "hub/windows/UDebug.h"
#include "link/windows/UUpdate.h"

#include <QDir>
#include <QTimer>

// Outside an anonymous namespace: the test's class derives from it.
class CheckBehindTheHub : public StartupFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartupFixture::SetUp());
        start.environment.showModal = nullptr;   // the real modal loop
        ASSERT_TRUE(StartSimBoards(dir, sim));
        Store("InstallerVersion", "V2.22a");
        Store("ComPort1.Port", sim->DevicePath());
        Store("ComComboBox1.Text", sim->DevicePath());
        Store("LastUpdateCheck", 0.0);
        serve("SV-Versions.txt", "###\r\nHelmBoard V2.23a\r\nhttp://127.0.0.1/hb.hex\r\n\r\n\r\nnewer\r\n");
        serve("SV-Firmware-Notice.txt", "HB 2.22a;Hinweis;Notice;http://de.example/;http://en.example/\n");
        server = std::make_unique<FileServer>(QStringList{www(), dir.filePath("server.log")}, dir.filePath("server.log"));
        ASSERT_GT(server->port, 0);
        platform::TFormStorage update(QStringLiteral("Update"));
        update.WriteString("WebHost", "localhost");
        // The list's reply waits for the test's word.
        update.WriteString("VersionListUrl", server->Url("hold/SV-Versions.txt"));
        update.WriteString("FirmwareNoticeUrl", server->Url("SV-Firmware-Notice.txt"));
        update.Flush();
        ASSERT_TRUE(startup::CreateWindows(start));
    }
    void TearDown() override
    {
        StartupFixture::TearDown();
        server.reset();
        sim.reset();
    }
    QString www() const { return dir.filePath("www"); }
    void serve(const QString &name, const QByteArray &content)
    {
        QDir().mkpath(www());
        QFile f(www() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QString downloads() const { return TFUpdate::DownloadsFolder(); }
    bool checkDone() const
    {
        return QFile::exists(downloads() + "SV-Versions.txt") && !QFile::exists(downloads() + "SV-Versions.txt.part")
            && QFile::exists(downloads() + "SV-Firmware-Notice.txt")
            && platform::TFormStorage(QStringLiteral("Setup")).ReadFloat("LastUpdateCheck", 0) > 0;
    }

    std::unique_ptr<sim::SimBoards> sim;
    std::unique_ptr<FileServer> server;
};

TEST_F(CheckBehindTheHub, TheCheckEndsWhileTheHubIsShown)
{
    bool inHub = false;
    bool doneInHub = false;
    WhenModal([] { return FDebug; }, [&] {
        inHub = true;
        // The list comes now, with the hub shown and left open.
        serve("SV-Versions.txt.release", "");
        doneInHub = waitUntil([&] { return checkDone(); }, 30000);
        EXPECT_TRUE(FDebug->isVisible());
        EXPECT_FALSE(QFile::exists(downloads() + "SV-Versions.txt.part"));
        EXPECT_TRUE(server->Asked("/SV-Firmware-Notice.txt"));
        FDebug->BitBtn4->click();   // back to the terminal
    });
    // The hub's show begins while the list is on its way.
    QTimer listAsked;
    QObject::connect(&listAsked, &QTimer::timeout, [&] {
        if (!server->Asked("/hold/SV-Versions.txt"))
            return;
        listAsked.stop();
        FMain->TimerStartDebugTimer();
    });
    FMain->show();
    FMain->TimerStartDebug->stop();
    ASSERT_TRUE(FUpdate && FUpdate->CheckRunning());
    listAsked.start(20);
    ASSERT_TRUE(waitUntil([&] { return inHub && !FDebug->isVisible(); }, 60000));
    EXPECT_TRUE(doneInHub) << "the check ended only after the hub";
    EXPECT_TRUE(FUpdate->Versions().NewestVersion[0].found);
    EXPECT_EQ(FUpdate->Versions().FirmwareNoticeList.size(), 1);
}
