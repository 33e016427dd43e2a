// The FTP window on its real widgets (offscreen), with the simulated
// WayBoard behind the link.
#include "CardFixture.h"

#include "missions/windows/UFTPServer.h"

#include "link/online/PasswordStore.h"
#include "platform/widgets/FormStorage.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTcpSocket>

namespace {

struct NoStore : online::PasswordStore {
    std::optional<QString> Read(const QString &) override { return std::nullopt; }
    bool Write(const QString &, const QString &) override { return false; }
    bool Available() override { return false; }
};

class FtpWindow : public missionstest::CardFixture {
protected:
    void SetUp() override
    {
        CardFixture::SetUp();
        server.reset();   // the window brings its own
        platform::SetSettingsFileForTests(dir.filePath("settings.ini"));
        platform::SettingsStore().setValue("Setup_FTP/FtpServer1.Port", 0);
        TFFTPServer::SetPasswordStoreForTests(&store);
        missions::Needs().SetHubPollTimer = [this](bool on) { pollTimer.push_back(on); };
        missions::Needs().RestoreLinkSpeed = [this] { ++speedRestores; };
        window = std::make_unique<TFFTPServer>(nullptr, link.get());
        window->Timer1->setInterval(missionstest::kTestTickMs);
    }
    void TearDown() override
    {
        window.reset();
        TFFTPServer::SetPasswordStoreForTests(nullptr);
        platform::SetSettingsFileForTests(QString());
        CardFixture::TearDown();
    }

    NoStore store;
    std::unique_ptr<TFFTPServer> window;
    std::vector<bool> pollTimer;
    int speedRestores = 0;
};

TEST_F(FtpWindow, ServesFromShowToCloseAndRestartsTheBoard)
{
    window->show();
    ASSERT_TRUE(window->FtpServer1.Active());
    EXPECT_EQ(pollTimer, std::vector<bool>{false});
    // The start-up timer switches the link to high speed; the board answers the ping.
    ASSERT_TRUE(waitUntil([&] { return window->Server.Card.FtpFileMode; }));
    EXPECT_EQ(window->StatusPanels[2]->text(), "HS");
    EXPECT_EQ(window->windowTitle(), "Virtual FTP Server: Server running (No user)");

    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, window->FtpServer1.ListeningPort());
    ASSERT_TRUE(waitUntil([&] { return client.canReadLine(); }));
    EXPECT_EQ(window->windowTitle(), "Virtual FTP Server: Server running (1 users)");

    // After file work every close restarts the board and restores the speed.
    const int before = sim->CountOf('R');
    window->close();
    EXPECT_FALSE(window->FtpServer1.Active());
    ASSERT_TRUE(dialogs.last());
    EXPECT_EQ(dialogs.last()->text, "Connection closed. Way-Board will be restarted....");
    EXPECT_EQ(dialogs.last()->caption, "INFO");
    EXPECT_TRUE(waitUntil([&] { return sim->CountOf('R') == before + 3; }));
    EXPECT_EQ(sim->LastOf('R')->address, 2);
    EXPECT_EQ(speedRestores, 1);
    EXPECT_EQ(pollTimer.back(), true);
}

TEST_F(FtpWindow, StoredSettingsAndDebugLevels)
{
    // External client chosen: no speed switch, no board restart at close.
    platform::SettingsStore().setValue("Setup_FTP/UseexternalFTPClient1.Checked", true);
    platform::SettingsStore().setValue("Setup_FTP/UseInternalBrowser.Checked", false);
    platform::SettingsStore().setValue("Setup_FTP/Username", "pilot");
    window.reset();
    window = std::make_unique<TFFTPServer>(nullptr, link.get());
    window->Timer1->setInterval(missionstest::kTestTickMs);
    window->show();
    EXPECT_TRUE(waitUntil([&] { return window->LHostdir->text() == "Internal browser disabled."; }));
    EXPECT_EQ(window->FtpUserName, "pilot");
    EXPECT_TRUE(window->InfoMemo->isHidden());
    window->ItemDebugLevel1->trigger();
    EXPECT_FALSE(window->InfoMemo->isHidden());
    EXPECT_EQ(window->Server.Card.DebugLevel, 1);
    EXPECT_TRUE(window->InfoMemo->toPlainText().contains("!  Server started - localhost (127.0.0.1) @Port:"));
    window->close();
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(sim->CountOf('R'), 0);
    EXPECT_EQ(sim->CountOf('f'), 0);
}

} // namespace
