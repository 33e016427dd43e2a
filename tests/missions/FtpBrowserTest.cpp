// The FTP window's internal browser: an FTP client of the window's own
// server, against the simulated WayBoard's card over a pseudo-terminal.
#include "FtpWindowFixture.h"

#include "platform/widgets/ModalShow.h"
#include "../support/WriteFaultInjection.h"
#include "../support/WhenModal.h"

#include <QAction>
#include <QApplication>
#include <QProcess>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QTimer>
#include <QTextCursor>
#include <QTreeWidget>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

using missionstest::FtpWindow;

class FtpBrowser : public FtpWindow {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FtpWindow::SetUp());
        simCard().AddFile("/SETTINGS.INI", "[SYSTEM]\r\nMODE=1\r\n");
        simCard().AddFile("/LOGS/DATA.BIN", data);
        window->show();
        ASSERT_TRUE(waitUntil([&] { return window->LHostdir->text() == "/" && !window->BrowserBusy(); }, 20000))
            << window->Memo1->toPlainText().toStdString() << "\n" << window->LHostdir->text().toStdString();
    }

    // A click of the browser, to the end of the requests it starts.
    bool click(void (TFFTPServer::*action)())
    {
        (window.get()->*action)();
        return waitUntil([&] { return !window->BrowserBusy(); }, 60000);
    }

    QStringList rows() const
    {
        QStringList out;
        for (int i = 0; i < window->DirectoryList->topLevelItemCount(); ++i)
            out << window->DirectoryList->topLevelItem(i)->text(0);
        return out;
    }
    QTreeWidgetItem *select(const QString &caption)
    {
        for (int i = 0; i < window->DirectoryList->topLevelItemCount(); ++i) {
            QTreeWidgetItem *row = window->DirectoryList->topLevelItem(i);
            if (row->text(0) == caption) {
                window->DirectoryList->setCurrentItem(row);
                return row;
            }
        }
        ADD_FAILURE() << "no row " << caption.toStdString();
        return nullptr;
    }
    // Runs `step` on the settings editor once it is open.
    void whenEditorOpens(std::function<void(QDialog &, QPlainTextEdit &)> step)
    {
        auto *poll = new QTimer(window.get());
        poll->start(20);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, step] {
            auto *editor = qobject_cast<QDialog *>(platform::ActiveModalWindow());
            if (!editor || editor->objectName() != "EditWindow")
                return;
            poll->deleteLater();
            poll->stop();
            step(*editor, *editor->findChild<QPlainTextEdit *>("EditMemo"));
        });
    }

    const QByteArray data = randomBytes(3000, 7);
};

TEST_F(FtpBrowser, ListsEntersFoldersAndDownloadsByteExact)
{
    // Folders first, then files by name; the settings file has its own image.
    EXPECT_EQ(rows(), (QStringList{"LOGS", "WPL", "README.TXT", "SETTINGS.INI"}));
    EXPECT_EQ(select("LOGS")->text(1), "<DIR>");
    EXPECT_EQ(select("LOGS")->data(0, TFFTPServer::kImageRole).toInt(), TFFTPServer::ImageFolder);
    EXPECT_EQ(select("SETTINGS.INI")->data(0, TFFTPServer::kImageRole).toInt(), TFFTPServer::ImageSettings);
    EXPECT_EQ(select("README.TXT")->data(0, TFFTPServer::kImageRole).toInt(), TFFTPServer::ImageFile);
    EXPECT_TRUE(window->Server.Card.FtpFileMode);
    EXPECT_TRUE(window->TBReconnect->isEnabled());
    EXPECT_TRUE(window->TBSave->isEnabled());
    EXPECT_FALSE(window->TBEdit->isEnabled());
    if (qEnvironmentVariableIsSet("FTP_BROWSER_SHOT"))
        window->grab().save(qEnvironmentVariable("FTP_BROWSER_SHOT"));

    // Entering a folder from the root asks for "/" and its name.
    select("LOGS");
    ASSERT_TRUE(click(&TFFTPServer::DirectoryListDblClick));
    EXPECT_EQ(window->LHostdir->text(), "/LOGS");
    EXPECT_EQ(window->FtpClient1.HostDirName, "/LOGS");
    EXPECT_EQ(simCard().Cwd, "/LOGS");
    EXPECT_EQ(rows(), (QStringList{"DATA.BIN", "FLIGHT01.GPX"}));
    EXPECT_EQ(select("DATA.BIN")->text(1), "3000");
    EXPECT_FALSE(window->TBSave->isEnabled() && window->TBEdit->isEnabled());

    // Saved through the dialog, byte for byte, and opened once ticked (it is not by default).
    EXPECT_FALSE(window->CBAutoOpen->isChecked());
    window->CBAutoOpen->setChecked(true);
    dialogs.saveNames.push_back(dir.filePath("data.bin"));
    select("DATA.BIN");
    ASSERT_TRUE(click(&TFFTPServer::TBSaveClick));
    EXPECT_EQ(localFile("data.bin"), data);
    EXPECT_EQ(dialogs.openedUrls, QStringList{QUrl::fromLocalFile(dir.filePath("data.bin")).toString()});
    // Unticked: saved, not opened. A cancelled dialog leaves things alone.
    window->CBAutoOpen->setChecked(false);
    dialogs.saveNames.push_back(dir.filePath("track.gpx"));
    select("FLIGHT01.GPX");
    ASSERT_TRUE(click(&TFFTPServer::DirectoryListDblClick));
    EXPECT_EQ(localFile("track.gpx"), simCard().Files["/LOGS/FLIGHT01.GPX"]);
    EXPECT_EQ(dialogs.openedUrls.size(), 1);
    ASSERT_TRUE(click(&TFFTPServer::TBSaveClick));
    EXPECT_EQ(simCard().Cwd, "/LOGS");

    // A folder name with a line end never reaches the server as a command.
    const QByteArray folderLine = "d" + QByteArray(missions::kListingRights) + "0 Jan 01 00:00 ";
    writeLocal("ftptmp.$$$", folderLine + "EVIL\rDELE FLIGHT01.GPX\r\n");
    window->ParseListing(dir.filePath("ftptmp.$$$"));
    select("EVIL\rDELE FLIGHT01.GPX");
    ASSERT_TRUE(click(&TFFTPServer::DirectoryListDblClick));
    EXPECT_EQ(simCard().Files.count("/LOGS/FLIGHT01.GPX"), 1u);
    EXPECT_FALSE(window->Memo1->toPlainText().contains("DELE"));
    EXPECT_EQ(window->LHostdir->text(), "/LOGS");
    window->Memo1->clear();

    // "." is skipped by the listing reader; ".." goes up and lists the root.
    writeLocal("ftptmp.$$$", folderLine + ".\r\n" + folderLine + "..\r\n");
    window->ParseListing(dir.filePath("ftptmp.$$$"));
    EXPECT_EQ(rows(), QStringList{".."});
    select("..");
    ASSERT_TRUE(click(&TFFTPServer::DirectoryListDblClick));
    EXPECT_EQ(simCard().Cwd, "/");
    EXPECT_EQ(window->LHostdir->text(), "/");
    EXPECT_EQ(window->FtpClient1.HostDirName, "");
    EXPECT_TRUE(rows().contains("SETTINGS.INI"));
    EXPECT_FALSE(window->Memo1->toPlainText().contains("Error ="));
}

// A modal box that comes up while a request is on its way (a message of the
// link, say) holds nothing back: the listing shows and the file is saved
// while the box is still open.
TEST_F(FtpBrowser, RequestsEndWhileAModalBoxIsOpen)
{
    struct Case {
        const char *name;
        QString command;   // the box opens once the browser sends it
        std::function<void()> click;
        std::function<bool()> done;
    };
    const Case cases[] = {
        {"listing", "> LIST", [&] { select("LOGS"); window->DirectoryListDblClick(); },
         [&] { return window->LHostdir->text() == "/LOGS" && rows().contains("DATA.BIN"); }},
        {"download", "> RETR DATA.BIN",
         [&] {
             dialogs.saveNames.push_back(dir.filePath("data.bin"));
             select("DATA.BIN");
             window->TBSaveClick();
         },
         [&] { return localFile("data.bin") == data; }},
    };
    QDialog box(window.get());
    for (const Case &c : cases) {
        bool shown = false, doneInBox = false;
        const QMetaObject::Connection sent = QObject::connect(
            &window->FtpClient1, &missions::FtpBrowserClient::Display, &box, [&](const QString &line) {
                if (line == c.command)
                    QTimer::singleShot(0, &box, [&] { platform::ShowModal(&box); });
            });
        WhenModal([&] { return &box; }, [&] {
            shown = true;
            doneInBox = waitUntil(c.done, 20000);
            box.close();
        });
        c.click();
        ASSERT_TRUE(waitUntil([&] { return shown && !box.isVisible() && !window->BrowserBusy(); }, 60000)) << c.name;
        QObject::disconnect(sent);
        EXPECT_TRUE(doneInBox) << c.name << " held until the box closed";
        EXPECT_TRUE(c.done()) << c.name;
    }
    EXPECT_FALSE(window->Memo1->toPlainText().contains("Error =")) << window->Memo1->toPlainText().toStdString();
}

// The browser shares the card with an outside client that is downloading
// from another folder: each works in its own folder and both files arrive whole.
TEST_F(FtpBrowser, SharesTheCardWithAnOutsideClient)
{
    simCard().AddFile("/WPL/BIG.BIN", randomBytes(150000, 31));
    QProcess curl;
    curl.start(CURL_PROGRAM, {"-s", "-S", "--user", "user:x", "--max-time", "120",
                              url(window->FtpServer1.ListeningPort(), "/WPL/BIG.BIN"), "-o", dir.filePath("big")});
    ASSERT_TRUE(waitUntil([&] { return window->StatusPanels[3]->text().contains("BIG.BIN"); }, 30000));

    select("LOGS");
    ASSERT_TRUE(click(&TFFTPServer::DirectoryListDblClick));
    EXPECT_EQ(window->LHostdir->text(), "/LOGS");
    dialogs.saveNames.push_back(dir.filePath("data.bin"));
    select("DATA.BIN");
    ASSERT_TRUE(click(&TFFTPServer::TBSaveClick));
    EXPECT_EQ(localFile("data.bin"), data);

    ASSERT_TRUE(waitUntil([&] { return curl.state() == QProcess::NotRunning; }, 120000));
    EXPECT_EQ(curl.exitCode(), 0) << curl.readAllStandardError().toStdString();
    EXPECT_EQ(localFile("big"), simCard().Files["/WPL/BIG.BIN"]);
    EXPECT_FALSE(window->Memo1->toPlainText().contains("Error =")) << window->Memo1->toPlainText().toStdString();
}

TEST_F(FtpBrowser, EditsAndDeletesTheSettingsFile)
{
    select("SETTINGS.INI");
    EXPECT_TRUE(window->TBEdit->isEnabled());
    EXPECT_TRUE(window->TBDelete->isEnabled());

    // Changed, then Cancel keeps the editor open, No closes it without upload.
    bool stayedOpen = false;
    whenEditorOpens([&](QDialog &editor, QPlainTextEdit &memo) {
        EXPECT_EQ(memo.toPlainText(), "[SYSTEM]\nMODE=1\n");
        memo.appendPlainText("X=1");
        dialogs.answers = {platform::IDCANCEL, platform::IDNO};
        editor.close();
        stayedOpen = editor.isVisible();
        editor.close();
    });
    const int stores = simCard().Requests.size();
    ASSERT_TRUE(click(&TFFTPServer::TBEditClick));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(dialogs.last()->text, "Save changes to file ?");
    EXPECT_EQ(simCard().Files["/SETTINGS.INI"], "[SYSTEM]\r\nMODE=1\r\n");
    auto writes = [&] {
        return std::count_if(simCard().Requests.begin() + stores, simCard().Requests.end(),
                             [](const QByteArray &r) { return !r.isEmpty() && r[0] == 8; });
    };
    EXPECT_EQ(writes(), 0);

    // Yes with a full disk under the editor's file: the box says why, the
    // editor stays open with its edits, and the card keeps its file.
    bool keptOpen = false;
    QString box;
    whenEditorOpens([&](QDialog &editor, QPlainTextEdit &memo) {
        memo.appendPlainText("X=2");
        dialogs.answers = {platform::IDYES, platform::IDOK, platform::IDNO};
        ArmWriteFault(QFile::encodeName(QFileInfo(QFileInfo(window->FtpListingFile).path()).canonicalFilePath()).constData(),
                      WriteFaultDiskFull, 0);
        editor.close();
        DisarmWriteFault();
        keptOpen = editor.isVisible() && memo.toPlainText().endsWith("X=2");
        box = dialogs.last()->text;
        editor.close();
    });
    ASSERT_TRUE(click(&TFFTPServer::TBEditClick));
    EXPECT_TRUE(keptOpen);
    EXPECT_TRUE(box.contains("No space left on device")) << box.toStdString();
    EXPECT_EQ(simCard().Files["/SETTINGS.INI"], "[SYSTEM]\r\nMODE=1\r\n");
    EXPECT_EQ(writes(), 0);

    // Yes with a character the card's Windows-1252 file cannot hold: the box
    // names it and its line, the editor keeps its edits, nothing is sent.
    keptOpen = false;
    whenEditorOpens([&](QDialog &editor, QPlainTextEdit &memo) {
        memo.appendPlainText(QString::fromUtf8("CITY=Łódź"));
        dialogs.answers = {platform::IDYES, platform::IDOK, platform::IDNO};
        editor.close();
        keptOpen = editor.isVisible() && memo.toPlainText().endsWith(QString::fromUtf8("Łódź"));
        box = dialogs.last()->text;
        editor.close();
    });
    ASSERT_TRUE(click(&TFFTPServer::TBEditClick));
    EXPECT_TRUE(keptOpen);
    EXPECT_TRUE(box.contains(QString::fromUtf8("The character \"Ł\" (U+0141) in line 4 has no code in Windows-1252")))
        << box.toStdString();
    EXPECT_EQ(simCard().Files["/SETTINGS.INI"], "[SYSTEM]\r\nMODE=1\r\n");
    EXPECT_EQ(writes(), 0);

    // Yes writes the edited text back onto the card with CR LF line ends.
    whenEditorOpens([&](QDialog &editor, QPlainTextEdit &memo) {
        memo.selectAll();
        memo.insertPlainText("[SYSTEM]\nMODE=2\nÄ=3");
        dialogs.answers = {platform::IDYES};
        editor.close();
    });
    ASSERT_TRUE(click(&TFFTPServer::TBEditClick));
    EXPECT_EQ(simCard().Files["/SETTINGS.INI"], "[SYSTEM]\r\nMODE=2\r\n\xC4=3\r\n");
    EXPECT_FALSE(window->Memo1->toPlainText().contains("Error =")) << window->Memo1->toPlainText().toStdString();
    EXPECT_TRUE(rows().contains("SETTINGS.INI"));
    EXPECT_FALSE(window->Memo1->toPlainText().contains("Error ="));

    // A file with a UTF-8 byte order mark is UTF-8 text: shown as such, and
    // written back in its own coding, mark and all.
    simCard().Files["/SETTINGS.INI"] = "\xEF\xBB\xBF[SYSTEM]\r\nCITY=K\xC3\xB6ln\r\n";
    QString shown;
    whenEditorOpens([&](QDialog &editor, QPlainTextEdit &memo) {
        shown = memo.toPlainText();
        memo.moveCursor(QTextCursor::End);
        memo.insertPlainText(QString::fromUtf8("NEXT=Łódź"));
        dialogs.answers = {platform::IDYES};
        editor.close();
    });
    select("SETTINGS.INI");
    ASSERT_TRUE(click(&TFFTPServer::TBEditClick));
    EXPECT_EQ(shown, QString::fromUtf8("[SYSTEM]\nCITY=Köln\n"));
    EXPECT_EQ(simCard().Files["/SETTINGS.INI"], "\xEF\xBB\xBF[SYSTEM]\r\nCITY=K\xC3\xB6ln\r\nNEXT=\xC5\x81\xC3\xB3" "d\xC5\xBA\r\n");

    // Delete after the question; the row goes away.
    dialogs.answers = {platform::IDYES};
    select("SETTINGS.INI");
    ASSERT_TRUE(click(&TFFTPServer::TBDeleteClick));
    EXPECT_EQ(simCard().Files.count("/SETTINGS.INI"), 0u);
    EXPECT_FALSE(rows().contains("SETTINGS.INI"));
    EXPECT_FALSE(window->TBEdit->isEnabled());

    // A settings file that cannot be read opens no editor: the working copy
    // holds a listing, which must never be written back over the file.
    bool opened = false;
    whenEditorOpens([&](QDialog &editor, QPlainTextEdit &) {
        opened = true;
        editor.close();
    });
    ASSERT_TRUE(click(&TFFTPServer::TBEditClick));
    EXPECT_FALSE(opened);
    EXPECT_TRUE(window->Memo1->toPlainText().contains("Error = 501"));
    ASSERT_TRUE(dialogs.last());
    EXPECT_EQ(dialogs.last()->text, "Transfer failed: Cannot RETR. !  File not found !");
    EXPECT_EQ(simCard().Files.count("/SETTINGS.INI"), 0u);
}

TEST_F(FtpBrowser, ListingFailuresShowTheirTextAndReconnectRecovers)
{
    simCard().NoCard = true;
    window->TBReconnect->trigger();
    EXPECT_TRUE(waitUntil([&] { return window->LHostdir->text() == "No SD card in Way-Board."; }, 20000));
    EXPECT_EQ(rows(), QStringList{"No SD card in Way-Board."});
    EXPECT_TRUE(window->Memo1->toPlainText().contains("Error = 450"));

    simCard().NoCard = false;
    window->TBReconnect->trigger();
    EXPECT_TRUE(waitUntil([&] { return window->LHostdir->text() == "/"; }, 20000));
    EXPECT_TRUE(rows().contains("SETTINGS.INI"));

    // The external client choice ends the browser's session.
    window->UseexternalFTPClient1->trigger();
    EXPECT_TRUE(waitUntil([&] { return window->DirectoryList->topLevelItemCount() == 0; }));
    EXPECT_FALSE(window->FtpClient1.Connected());
    EXPECT_TRUE(window->TBReconnect->isEnabled());
}

// A request that gets no answer within its time-out ends what the label said
// with an error: "Connecting to Way-Board....." never stays.
TEST_F(FtpBrowser, ARequestWithoutAnswerEndsTheConnectingLabelWithAnError)
{
    // The board keeps the listing's first entry back, and the server waits
    // for it far longer than the browser does.
    simCard().SilentRequests = {1};
    window->Timer1->setInterval(5000);
    window->FtpClient1.TimeoutMs = 500;
    bool connecting = false;
    const QMetaObject::Connection seen = QObject::connect(&window->FtpClient1, &missions::FtpBrowserClient::Display, window.get(), [&] {
        connecting = connecting || window->LHostdir->text().startsWith("Connecting to Way-Board");
    });
    window->TBReconnect->trigger();
    ASSERT_TRUE(waitUntil([&] { return window->Memo1->toPlainText().contains("Error = 1 (Timeout)") && !window->BrowserBusy(); }, 20000));
    QObject::disconnect(seen);
    EXPECT_TRUE(connecting);
    EXPECT_EQ(window->LHostdir->text().toStdString(), "Listing failed: no answer from the FTP server within 0.5 s");
    EXPECT_EQ(rows().join('|').toStdString(), window->LHostdir->text().toStdString());
    EXPECT_TRUE(window->TBReconnect->isEnabled());
}

// A request refused because another runs ends only its own action: here the
// window reconnects while the save dialog is open, the download is refused,
// and the reconnect still logs in and lists.
TEST_F(FtpBrowser, ARefusedRequestLeavesTheRunningActionAlone)
{
    struct ReconnectingDialogs : platform::ScriptedDialogs {
        std::function<QString()> onSave;
        QString SaveFileName(QWidget *, const QString &, const QString &, const QString &, const QString &) override
        {
            return onSave();
        }
    } reconnecting;
    reconnecting.onSave = [&] {
        window->TBReconnect->trigger();
        EXPECT_TRUE(waitUntil([&] { return window->FtpClient1.Busy(); }, 20000));
        return dir.filePath("readme.txt");
    };
    platform::SetDialogProvider(&reconnecting);
    struct Back {
        platform::DialogProvider *provider;
        ~Back() { platform::SetDialogProvider(provider); }
    } back{&dialogs};

    select("README.TXT");
    window->TBSaveClick();
    ASSERT_TRUE(waitUntil([&] { return !window->BrowserBusy(); }, 30000));
    EXPECT_EQ(window->LHostdir->text().toStdString(), "/") << window->Memo1->toPlainText().toStdString();
    EXPECT_TRUE(rows().contains("SETTINGS.INI"));
    EXPECT_FALSE(QFile::exists(dir.filePath("readme.txt")));
    EXPECT_FALSE(window->Memo1->toPlainText().contains("Error =")) << window->Memo1->toPlainText().toStdString();
}

// Lets a sync held by the write faults go after a while from a thread of
// its own: should the test's own thread be the one held, the test fails
// instead of hanging.
class HeldSyncRelease {
public:
    HeldSyncRelease()
        : m_watch([this] {
              std::unique_lock lock(m_mutex);
              if (!m_ended.wait_for(lock, std::chrono::seconds(20), [this] { return m_done; })) {
                  m_released = true;
                  ReleaseSlowFsync();
              }
          })
    {
    }
    ~HeldSyncRelease()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_ended.notify_one();
        m_watch.join();
    }
    // The sync had to be let go from here: nothing else ran meanwhile.
    bool Released()
    {
        std::lock_guard lock(m_mutex);
        return m_released;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_done = false;
    bool m_released = false;
    std::thread m_watch;
};

class FtpDownload : public FtpBrowser {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FtpBrowser::SetUp());
        select("LOGS");
        ASSERT_TRUE(click(&TFFTPServer::DirectoryListDblClick));
        writeLocal("data.bin", "old");
    }
    void TearDown() override
    {
        DisarmWriteFault();
        FtpBrowser::TearDown();
    }
    void arm(WriteFault fault) const
    {
        ArmWriteFault(QFile::encodeName(QFileInfo(dir.path()).canonicalFilePath()).constData(), fault, 0);
    }
    void startSave()
    {
        dialogs.saveNames.push_back(dir.filePath("data.bin"));
        select("DATA.BIN");
        window->TBSaveClick();
    }
    // Beside the target only the files the test made: no new file left.
    bool nothingLeftBeside() const
    {
        return QDir(dir.path()).entryList({".data.bin*"}, QDir::Files | QDir::Hidden).isEmpty();
    }
    bool said(const QString &text) const
    {
        return std::any_of(dialogs.messages.begin(), dialogs.messages.end(), [&](const auto &m) { return m.text == text; });
    }
};

// The download's sync runs beside the window: the window goes on while a
// slow card syncs, and the file is the card's byte for byte once it is done.
TEST_F(FtpDownload, SyncsBesideTheWindow)
{
    arm(WriteFaultSlowFsync);
    HeldSyncRelease release;
    startSave();
    ASSERT_TRUE(waitUntil([] { return SlowFsyncsWaiting() > 0; }, 30000));
    EXPECT_FALSE(release.Released()) << "the window waited for the sync";
    EXPECT_TRUE(window->BrowserBusy());
    EXPECT_EQ(localFile("data.bin"), "old");
    ReleaseSlowFsync();
    ASSERT_TRUE(waitUntil([&] { return !window->BrowserBusy(); }, 30000));
    EXPECT_EQ(localFile("data.bin"), data);
    EXPECT_TRUE(nothingLeftBeside());
    EXPECT_FALSE(window->Memo1->toPlainText().contains("Error =")) << window->Memo1->toPlainText().toStdString();
}

// Closing the window while the download syncs cancels it: the old file
// stays as it was, the new one goes, and the failed transfer is said.
TEST_F(FtpDownload, ExitWhileTheFileSyncsKeepsTheOldFile)
{
    arm(WriteFaultSlowFsync);
    HeldSyncRelease release;
    startSave();
    ASSERT_TRUE(waitUntil([] { return SlowFsyncsWaiting() > 0; }, 30000));
    EXPECT_FALSE(release.Released()) << "the window waited for the sync";
    window->TBExitClick();
    ReleaseSlowFsync();
    ASSERT_TRUE(waitUntil([&] { return !window->BrowserBusy() && nothingLeftBeside(); }, 30000));
    EXPECT_EQ(localFile("data.bin"), "old");
    EXPECT_TRUE(said("Transfer failed: Aborted"));
}

// The server gone while the download syncs (its session is closed), then
// the window closed: the close still cancels the download.
TEST_F(FtpDownload, ClosingAfterTheServerWentWhileTheFileSyncsKeepsTheOldFile)
{
    arm(WriteFaultSlowFsync);
    HeldSyncRelease release;
    startSave();
    ASSERT_TRUE(waitUntil([] { return SlowFsyncsWaiting() > 0; }, 30000));
    window->StopServer();
    ASSERT_TRUE(waitUntil([&] { return !window->FtpClient1.Connected(); }, 30000));
    window->TBExitClick();
    ReleaseSlowFsync();
    ASSERT_TRUE(waitUntil([&] { return !window->BrowserBusy() && nothingLeftBeside(); }, 30000));
    EXPECT_FALSE(release.Released()) << "the window waited for the sync";
    EXPECT_EQ(localFile("data.bin"), "old");
}

// Reconnect while the download syncs drops it: the old file stays, and the
// next download to the same file, while the dropped one still syncs, takes
// its place whole.
TEST_F(FtpDownload, ReconnectWhileTheFileSyncsKeepsTheOldFileAndTheNextDownloadIsWhole)
{
    arm(WriteFaultSlowFsync);
    HeldSyncRelease release;
    startSave();
    ASSERT_TRUE(waitUntil([] { return SlowFsyncsWaiting() == 1; }, 30000));
    window->ConnectBrowser();
    ASSERT_TRUE(waitUntil([&] { return !window->BrowserBusy() && window->DirectoryList->topLevelItemCount() > 0; }, 30000));
    select("LOGS");
    ASSERT_TRUE(click(&TFFTPServer::DirectoryListDblClick));
    EXPECT_EQ(localFile("data.bin"), "old");
    startSave();
    ASSERT_TRUE(waitUntil([] { return SlowFsyncsWaiting() == 2; }, 30000));
    EXPECT_FALSE(release.Released()) << "the window waited for the sync";
    ReleaseSlowFsync();
    ASSERT_TRUE(waitUntil([&] { return !window->BrowserBusy() && nothingLeftBeside(); }, 30000));
    EXPECT_EQ(localFile("data.bin"), data);
    EXPECT_FALSE(window->Memo1->toPlainText().contains("Error =")) << window->Memo1->toPlainText().toStdString();
}

// A download that cannot be written whole keeps the old file and says why.
TEST_F(FtpDownload, AFailedWriteKeepsTheOldFile)
{
    for (const WriteFault fault : {WriteFaultDiskFull, WriteFaultWrite, WriteFaultFsync, WriteFaultRename}) {
        SCOPED_TRACE(int(fault));
        dialogs.messages.clear();
        arm(fault);
        startSave();
        ASSERT_TRUE(waitUntil([&] { return !window->BrowserBusy(); }, 30000));
        DisarmWriteFault();
        EXPECT_EQ(localFile("data.bin"), "old");
        EXPECT_TRUE(nothingLeftBeside());
        const QString why = QString::fromLocal8Bit(std::strerror(fault == WriteFaultDiskFull ? ENOSPC : EIO));
        EXPECT_TRUE(said("Transfer failed: " + why)) << (dialogs.last() ? dialogs.last()->text.toStdString() : "no box");
    }
}

} // namespace
