// The FTP window on its real widgets (offscreen), with the simulated
// WayBoard behind the link.
#include "FtpWindowFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QInputDialog>
#include <QTcpServer>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QHeaderView>

namespace {

using missionstest::FtpWindow;

TEST_F(FtpWindow, ServesFromShowToCloseAndRestartsTheBoard)
{
    window->show();
    ASSERT_TRUE(window->FtpServer1.Active());
    EXPECT_EQ(pollTimer, std::vector<bool>{false});
    // The start-up timer switches the link to high speed; the board answers the ping.
    ASSERT_TRUE(waitUntil([&] { return window->Server.Card.FtpFileMode; }));
    EXPECT_EQ(window->StatusPanels[2]->text(), "HS");
    // The internal browser is the first client.
    EXPECT_TRUE(waitUntil([&] { return window->windowTitle() == "Virtual FTP Server: Server running (1 users)"; }));

    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, window->FtpServer1.ListeningPort());
    ASSERT_TRUE(waitUntil([&] { return client.canReadLine(); }));
    EXPECT_EQ(window->windowTitle(), "Virtual FTP Server: Server running (2 users)");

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

// A new port: the server listens there and the title says so.
TEST_F(FtpWindow, PortChangeKeepsTheTitleTrue)
{
    window->show();
    ASSERT_TRUE(waitUntil([&] { return window->windowTitle() == "Virtual FTP Server: Server running (1 users)"; }));
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 newPort = probe.serverPort();
    probe.close();
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto *input = qobject_cast<QInputDialog *>(QApplication::activeModalWidget())) {
            input->setTextValue(QString::number(newPort));
            input->accept();
        }
    });
    answer.start(20);
    window->Port1->trigger();
    answer.stop();
    ASSERT_TRUE(window->FtpServer1.Active());
    EXPECT_EQ(window->FtpServer1.ListeningPort(), newPort);
    EXPECT_EQ(window->windowTitle(), "Virtual FTP Server: Server running (No user)");
    window->close();
}

TEST_F(FtpWindow, StoredSettingsAndDebugLevels)
{
    // External client chosen: no speed switch, no board restart at close.
    const auto settings = platform::OpenSettingsStore();
    settings->setValue("Setup_FTP/UseexternalFTPClient1.Checked", true);
    settings->setValue("Setup_FTP/UseInternalBrowser.Checked", false);
    settings->setValue("Setup_FTP/Username", "pilot");
    window.reset();
    window = std::make_unique<TFFTPServer>(nullptr, link.get(), &store);
    window->Timer1->setInterval(missionstest::kTestTickMs);
    window->show();
    EXPECT_TRUE(waitUntil([&] { return window->LHostdir->text() == "Internal browser disabled."; }));
    EXPECT_EQ(window->windowTitle(), "Virtual FTP Server: Server running (No user)");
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

// What the window keeps safe: an old clear password leaves the settings, the box "Allow local connections only" stays
// ticked without a login, working files lie in a folder of this user only,
// a download opens only when asked to, and the memo keeps a bounded number of lines.
TEST_F(FtpWindow, SafeDefaults)
{
    // Without a keychain an old clear password is taken into memory and leaves the settings file.
    window->FormStorage1.WriteString(QStringLiteral("Password"), QStringLiteral("old-pw"));
    window->show();
    EXPECT_EQ(window->FtpPassword, "old-pw");
    EXPECT_FALSE(window->FormStorage1.Contains(QStringLiteral("Password")));
    EXPECT_FALSE(platform::OpenSettingsStore()->allKeys().join(' ').contains("Password"));
    window->FtpPassword.clear();
    window->LocalConnectionsOnly->trigger();   // unticks it
    EXPECT_TRUE(window->LocalConnectionsOnly->isChecked());
    EXPECT_EQ(window->FtpServer1.Address, QHostAddress(QHostAddress::LocalHost));
    ASSERT_TRUE(dialogs.last());
    EXPECT_TRUE(dialogs.last()->text.contains("user name and a password"));
    window->FtpUserName = "pilot";
    window->FtpPassword = "s3cret";
    window->LocalConnectionsOnly->trigger();
    EXPECT_FALSE(window->LocalConnectionsOnly->isChecked());
    EXPECT_EQ(window->FtpServer1.Address, QHostAddress(QHostAddress::Any));
    EXPECT_FALSE(window->CBAutoOpen->isChecked());
    const QFileInfo work(window->FtpListingFile);
    EXPECT_NE(work.absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    EXPECT_EQ(QFileInfo(work.absolutePath()).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);

    for (int i = 0; i < 6000; ++i)
        window->AddInfoLine(QStringLiteral("line %1").arg(i));
    EXPECT_LE(window->InfoMemo->blockCount(), 5000);
    EXPECT_TRUE(window->InfoMemo->toPlainText().endsWith("line 5999"));
    window->close();
}

// Another program holds the server's port: the window says so, naming the
// port, and the browser sends it nothing (no login with the card's user and
// password). Once the port is free, "Reconnect" brings server and browser up.
TEST_F(FtpWindow, AnotherProgramOnThePortGetsNothing)
{
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, 0));
    const quint16 port = squatter.serverPort();
    QByteArray heard;
    int connections = 0;
    QObject::connect(&squatter, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *peer = squatter.nextPendingConnection()) {
            ++connections;
            peer->write("220 FTP ready\r\n");
            QObject::connect(peer, &QTcpSocket::readyRead, peer, [&heard, peer] {
                while (peer->canReadLine()) {
                    const QByteArray line = peer->readLine();
                    heard += line;
                    peer->write(line.startsWith("USER") ? "331 Password?\r\n" : line.startsWith("PASS") ? "230 In\r\n" : "500 No\r\n");
                }
            });
        }
    });
    window->FtpUserName = "pilot";
    window->FormStorage1.WriteString(QStringLiteral("Username"), QStringLiteral("pilot"));
    window->FtpServer1.Port = port;
    window->show();
    // The start-up's end: the browser's place says why it has nothing.
    ASSERT_TRUE(waitUntil([&] { return window->TBReconnect->isEnabled() && !window->BrowserBusy(); }, 20000));
    EXPECT_FALSE(window->FtpServer1.Active());
    EXPECT_EQ(window->windowTitle().toStdString(), "Virtual FTP Server: Server STOPPED (No user)");
    EXPECT_TRUE(window->LHostdir->text().startsWith(QStringLiteral("FTP server not running on port %1: ").arg(port)))
        << window->LHostdir->text().toStdString();
    // The reason, then what to do.
    ASSERT_EQ(window->DirectoryList->topLevelItemCount(), 2);
    EXPECT_EQ(window->DirectoryList->topLevelItem(0)->text(0).toStdString(), window->LHostdir->text().toStdString());
    EXPECT_EQ(connections, 0) << heard.toStdString();
    EXPECT_FALSE(heard.contains("USER")) << heard.toStdString();
    EXPECT_FALSE(heard.contains("PASS")) << heard.toStdString();
    // No board work for a server that does not run.
    EXPECT_EQ(sim->CountOf('f'), 0);

    squatter.close();
    window->TBReconnect->trigger();
    ASSERT_TRUE(waitUntil([&] { return window->LHostdir->text() == "/" && !window->BrowserBusy(); }, 20000))
        << window->LHostdir->text().toStdString();
    EXPECT_EQ(window->FtpServer1.ListeningPort(), port);
    EXPECT_EQ(window->FtpClient1.Port, port);
    EXPECT_EQ(connections, 0);
    window->close();
}

// The port taken, at the window's own 600 x 480: the reason and what to do
// stand whole in the list, wrapped at its width however wide it is, and the
// folder label shows the reason's start, cut with "…" at its end.
TEST_F(FtpWindow, ThePortInUseMessageReadsWholeAtTheWindowsSize)
{
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, 0));
    window->FtpServer1.Port = squatter.serverPort();
    window->show();
    ASSERT_TRUE(waitUntil([&] { return window->TBReconnect->isEnabled() && !window->BrowserBusy(); }, 20000));
    ASSERT_EQ(window->size(), QSize(600, 480));
    EXPECT_EQ(window->DirectoryList->topLevelItemCount(), 2);
    ASSERT_GE(window->DirectoryList->topLevelItemCount(), 1);
    const QString reason = window->DirectoryList->topLevelItem(0)->text(0);
    EXPECT_TRUE(reason.startsWith(QStringLiteral("FTP server not running on port %1: ").arg(squatter.serverPort())));
    EXPECT_GT(reason.size(), QStringLiteral("FTP server not running on port 12345: ").size());
    if (window->DirectoryList->topLevelItemCount() > 1) {
        EXPECT_EQ(window->DirectoryList->topLevelItem(1)->text(0), "Free the port or choose another one under Expert-Setup.");
    }

    // Each row lies in the list's visible part and is tall enough for its
    // text wrapped at the row's width (less the style's margins).
    auto rowsReadWhole = [&] {
        QTreeWidget *list = window->DirectoryList;
        QApplication::processEvents();
        const QFontMetrics metrics(list->font());
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem *row = list->topLevelItem(i);
            SCOPED_TRACE(row->text(0).toStdString());
            const QRect rect = list->visualItemRect(row);
            EXPECT_TRUE(list->viewport()->rect().contains(rect)) << rect.x() << "," << rect.y() << " " << rect.width() << "x"
                                                                 << rect.height() << " in " << list->viewport()->width();
            const QRect needed = metrics.boundingRect(QRect(0, 0, rect.width() - 8, 10000), Qt::TextWordWrap, row->text(0));
            EXPECT_LE(needed.height(), rect.height()) << "at a width of " << rect.width();
        }
    };
    rowsReadWhole();
    // The protocol memo beside the list halves its width: the rows wrap anew.
    const int wide = window->DirectoryList->viewport()->width();
    window->ItemDebugLevel1->trigger();
    ASSERT_TRUE(waitUntil([&] { return window->DirectoryList->viewport()->width() < wide * 2 / 3; }));
    ASSERT_TRUE(waitUntil([&] { return window->DirectoryList->header()->length() <= window->DirectoryList->viewport()->width(); }));
    rowsReadWhole();

    // The label, drawn, is the reason cut at its width with "…".
    QLabel *label = window->LHostdir;
    EXPECT_EQ(label->text(), reason);
    EXPECT_TRUE(window->rect().contains(QRect(label->mapTo(window.get(), QPoint(0, 0)), label->size())));
    const QString shown = label->fontMetrics().elidedText(reason, Qt::ElideRight, label->contentsRect().width());
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    QLabel drawnAlone(shown, label->parentWidget());
    drawnAlone.setFont(label->font());
    drawnAlone.setGeometry(label->geometry());
    EXPECT_TRUE(label->grab().toImage() == drawnAlone.grab().toImage()) << "not drawn as " << shown.toStdString();
    window->close();
}

} // namespace
