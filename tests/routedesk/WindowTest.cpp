// The exchange window against the stand-in service: login, list and order,
// download, upload, delete, the web editor and the stored login.
#include "WindowSupport.h"

#include "../support/Contrast.h"
#include "../support/HiddenNames.h"
#include "../support/PrintQString.h"

#include <QApplication>
#include <QCheckBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>

using namespace routedesk_test;

namespace {
using WindowTest = WindowFixture;

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

TEST_F(WindowTest, LoginListsNewestFirstAndHeadersSort)
{
    StoreLogin(kUser, kKey);
    TFRoutedesk &w = Open();
    ASSERT_TRUE(ListShows(3));
    EXPECT_EQ(RowTexts(w.ListView, 3), QStringList({"9", "17", "4"}));
    EXPECT_EQ(w.windowTitle(), "Route-Desk Interface - /missions");
    EXPECT_EQ(RowTexts(w.ListView, 0)[1], "Lake \"North\" loop");

    w.ListViewColumnClick(1);
    EXPECT_EQ(RowTexts(w.ListView, 1), QStringList({"2", "3", "12"}));
    w.ListViewColumnClick(1);
    EXPECT_EQ(RowTexts(w.ListView, 1), QStringList({"12", "3", "2"}));
    w.ListViewColumnClick(2);
    EXPECT_EQ(RowTexts(w.ListView, 3), QStringList({"4", "17", "9"}));
}

// A screen lower than the window (a field laptop's 600 px): the window goes
// lower and its list gives way; every control keeps its whole place, with the
// log shown and without.
TEST_F(WindowTest, TheWindowGoesLowerOnASmallScreenWithEveryControlWhole)
{
    StoreLogin(kUser, kKey);
    TFRoutedesk &w = Open();
    ASSERT_TRUE(ListShows(3));
    for (const bool log : {false, true}) {
        SCOPED_TRACE(log ? "log shown" : "log hidden");
        if (w.MDebug->isVisible() != log)
            w.FormMouseUp(Qt::RightButton); // the right click that shows and hides the log
        w.resize(w.width(), 420);
        EXPECT_EQ(w.height(), 420);
        for (QWidget *c : w.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (!c->isVisible())
                continue;
            EXPECT_TRUE(w.rect().contains(c->geometry())) << c->objectName().toStdString();
        }
        EXPECT_GE(w.ListView->height(), 100);
        if (log) {
            EXPECT_LT(w.ListView->geometry().bottom(), w.MDebug->geometry().top());
        }
    }
}

TEST_F(WindowTest, FailedListsLeaveTheButtonsOff)
{
    struct Case {
        QString user, key;
        QStringList items;
    } cases[] = {
        {kUser, "wrong", {"Getting data from server...", "Error receiving data from server!", "# Login failed"}},
        {"status500", "x", {"Getting data from server...", "Error receiving data from server!", "# ERROR500"}},
        {"garbage", "x", {"ERROR: Format incompatible"}},
        // Words in place of a list: the service's refusal, never a row of a file.
        {"refused", "x", {"Getting data from server...", "The service refused:", "Invalid key for user pilot7"}},
        {" \t", kKey, {"Login data required."}},
    };
    for (const Case &c : cases) {
        StoreLogin(c.user, c.key);
        routedesk::FirstPaint() = true;
        TFRoutedesk &w = Open();
        if (c.user.trimmed().isEmpty()) {
            // Blanks only: the login dialog opens after 350 ms; cancel it.
            WhenReady([&w] { return w.LoginDialog() != nullptr; }, [&w] { w.LoginDialog()->CancelBtn->click(); });
        }
        ASSERT_TRUE(waitUntil([&] { return !w.Busy() && RowTexts(w.ListView, 0) == c.items; }))
            << RowTexts(w.ListView, 0).join('|').toStdString();
        for (QToolButton *b : {w.BDownload, w.BUpload, w.BDelete, w.BEditOnline})
            EXPECT_FALSE(b->isEnabled());
        EXPECT_TRUE(w.BRefresh->isEnabled());
        window.reset();
    }
}

TEST_F(WindowTest, DownloadWritesTheFileByteExactAndCloses)
{
    StoreLogin(kUser, kKey);
    TFRoutedesk &w = Open(scratch.path());
    ASSERT_TRUE(ListShows(3));
    const QString path = scratch.filePath("lake.wpl");
    dialogs.saveNames.push_back(path);
    SelectFile(w.ListView, "17");
    ASSERT_TRUE(Click(&TFRoutedesk::BDownloadClick));
    EXPECT_EQ(ReadAll(path), StandardFiles()[0].bytes);
    EXPECT_EQ(w.FFileName, path);
    EXPECT_FALSE(w.isVisible());   // "Open file after download" is ticked
    // The title is proposed as a plain name in the caller's folder.
    EXPECT_EQ(dialogs.proposedSaves, QStringList({scratch.filePath("Lake _North_ loop.wpl")}));
}

TEST_F(WindowTest, DownloadsWithoutAutoOpenKeepTheLastPath)
{
    StoreLogin(kUser, kKey);
    TFRoutedesk &w = Open(scratch.path());
    ASSERT_TRUE(ListShows(3));
    w.ChkAutoOpen->setChecked(false);
    dialogs.saveNames = {scratch.filePath("a.wpl"), QString(), scratch.filePath("b.wpl")};
    for (const char *id : {"17", "4", "9"}) {
        SelectFile(w.ListView, id);
        ASSERT_TRUE(Click(&TFRoutedesk::BDownloadClick));
    }
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.FFileName, scratch.filePath("b.wpl"));
    EXPECT_EQ(ReadAll(scratch.filePath("b.wpl")), StandardFiles()[2].bytes);
    EXPECT_EQ(QDir(scratch.path()).entryList(QDir::Files).size(), 2);
}

TEST_F(WindowTest, RefusedDownloadWritesNothing)
{
    StoreLogin(kUser, kKey);
    TFRoutedesk &w = Open(scratch.path());
    ASSERT_TRUE(ListShows(3));
    w.ListView->topLevelItem(0)->setText(3, "555");   // gone on the service meanwhile
    w.ListView->setCurrentItem(w.ListView->topLevelItem(0));
    ASSERT_TRUE(Click(&TFRoutedesk::BDownloadClick));
    EXPECT_TRUE(w.MDebug->toPlainText().contains("Download error!"));
    EXPECT_TRUE(dialogs.proposedSaves.isEmpty());
    EXPECT_TRUE(w.FFileName.isEmpty());
}

TEST_F(WindowTest, DownloadsThatAreNoFileShowWhyAndSaveNothing)
{
    struct Case {
        const char *user;
        QString reason;
    } cases[] = {
        {"htmldownload", "<html><body><h1>Access denied</h1></body></html>"},
        {"zerodownload", "The service sent an empty file."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.user);
        StoreLogin(kUser, kKey);
        routedesk::FirstPaint() = true;
        dialogs.messages.clear();
        dialogs.proposedSaves.clear();
        TFRoutedesk &w = Open(scratch.path());
        ASSERT_TRUE(ListShows(3));
        // The account's answers change under the window.
        w.EUserID->setText(QLatin1String(c.user));
        SelectFile(w.ListView, "17");
        dialogs.saveNames.push_back(scratch.filePath("lake.wpl"));
        ASSERT_TRUE(Click(&TFRoutedesk::BDownloadClick));
        EXPECT_EQ(dialogs.messages.size(), 1u);
        const platform::ShownMessage *box = dialogs.last();
        EXPECT_TRUE(box && box->icon == platform::MsgIcon::Error && box->text.contains(c.reason))
            << (box ? box->text.toStdString() : "no message");
        EXPECT_TRUE(dialogs.proposedSaves.isEmpty());
        EXPECT_TRUE(QDir(scratch.path()).entryList(QDir::Files).isEmpty());
        EXPECT_TRUE(w.FFileName.isEmpty());
        EXPECT_TRUE(w.isVisible());
        dialogs.saveNames.clear();
        window.reset();
    }
}

TEST_F(WindowTest, UploadOverTheMissionFileLimitSendsNothing)
{
    StoreLogin(kUser, kKey);
    Open();
    ASSERT_TRUE(ListShows(3));
    const QString path = scratch.filePath("huge.wpl");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(routedesk::kMaxUploadFileBytes + 1));
    }
    const qsizetype before = server.Requests().size();
    dialogs.openNames.push_back(path);
    ASSERT_TRUE(Click(&TFRoutedesk::BUploadClick));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.last()->text, "The file huge.wpl is larger than 1024 KB; it was not sent.");
    EXPECT_EQ(server.Requests().size(), before);
    EXPECT_FALSE(server.Exists("upload-0.bin"));
}

// A title that hides or turns characters ("\u202Egnp.exe" reads "exe.png")
// is listed, and proposed as a name, without them.
TEST_F(WindowTest, TitlesShowAndAreProposedWithoutHiddenCharacters)
{
    int number = 100;
    for (const HiddenNameCase &c : kHiddenNameCases) {
        const QString stem = QDir(server.Folder()).filePath(QString::number(number++));
        for (const auto &[ext, bytes] : {std::pair{".title", QByteArray(c.name)}, {".date", QByteArray("2024-01-01 00:00")},
                                        {".wpl", MissionBytes(1, "X")}}) {
            QFile f(stem + ext);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
    }
    StoreLogin(kUser, kKey);
    TFRoutedesk &w = Open(scratch.path());
    const int seeded = int(std::size(kHiddenNameCases));
    ASSERT_TRUE(ListShows(3 + seeded));
    number = 100;
    for (const HiddenNameCase &c : kHiddenNameCases) {
        SCOPED_TRACE(c.name);
        SelectFile(w.ListView, QString::number(number++));
        ASSERT_NE(w.ListView->currentItem(), nullptr);
        EXPECT_EQ(w.ListView->currentItem()->text(0), QString::fromUtf8(c.shown));
        dialogs.proposedSaves.clear();
        ASSERT_TRUE(Click(&TFRoutedesk::BDownloadClick)); // the save dialog is cancelled
        EXPECT_EQ(dialogs.proposedSaves, QStringList({scratch.filePath(QString::fromUtf8(c.shown) + ".wpl")}));
    }
}

TEST_F(WindowTest, UploadArrivesByteExactAndRefreshes)
{
    StoreLogin(kUser, kKey);
    TFRoutedesk &w = Open();
    ASSERT_TRUE(ListShows(3));
    const QByteArray bytes = MissionBytes(2, "K\xf6nigssee & \"Ufer\"");
    const QString path = scratch.filePath("koenigssee.wpl");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    dialogs.openNames.push_back(path);
    ASSERT_TRUE(Click(&TFRoutedesk::BUploadClick));
    EXPECT_EQ(server.Stored("upload-0.bin"), "Filename=koenigssee\r\n" + bytes);
    EXPECT_EQ(server.Requests().last()["method"].toString(), "GET");   // the refresh
    ASSERT_TRUE(ListShows(4));
    EXPECT_TRUE(dialogs.messages.empty());

    // A file the service refuses: its text in a box, the list unchanged.
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[General]\r\nBROKEN\r\n");
    }
    dialogs.openNames.push_back(path);
    ASSERT_TRUE(Click(&TFRoutedesk::BUploadClick));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.last()->caption, "File upload error");
    EXPECT_EQ(dialogs.last()->text, "File contains errors:\nLine 3: unknown key");
    EXPECT_EQ(w.ListView->topLevelItemCount(), 4);
}

// A character without a Windows-1252 code is said, and nothing goes out,
// where it would have arrived as '?'.
TEST_F(WindowTest, AnUploadWithACharacterOutsideWindows1252IsSaidAndNotSent)
{
    StoreLogin(kUser, kKey);
    TFRoutedesk &w = Open();
    ASSERT_TRUE(ListShows(3));
    const QString path = scratch.filePath("balaton.wpl");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\xEF\xBB\xBF" + MissionBytes(1, "Bal\xC3\xA1ton \xC5\x91sz"));
    }
    const qsizetype requests = server.Requests().size();
    dialogs.openNames.push_back(path);
    ASSERT_TRUE(Click(&TFRoutedesk::BUploadClick));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_TRUE(dialogs.last()->text.contains(QString::fromUtf8("\"\u0151\" (U+0151) in line 7")))
        << dialogs.last()->text.toStdString();
    EXPECT_EQ(server.Requests().size(), requests);
    EXPECT_FALSE(server.Exists("upload-0.bin"));
    EXPECT_EQ(w.ListView->topLevelItemCount(), 3);
}

TEST_F(WindowTest, DeleteRemovesTheFileAndRefreshes)
{
    StoreLogin(kUser, kKey);
    TFRoutedesk &w = Open();
    ASSERT_TRUE(ListShows(3));
    SelectFile(w.ListView, "4");
    ASSERT_TRUE(Click(&TFRoutedesk::BDeleteClick));
    EXPECT_FALSE(server.Exists("4.wpl"));
    ASSERT_TRUE(ListShows(2));
    EXPECT_EQ(RowTexts(w.ListView, 3), QStringList({"9", "17"}));
    EXPECT_TRUE(w.MDebug->toPlainText().startsWith("Delete: alpha: 4"));
}

TEST_F(WindowTest, EditOpensOnlyPagesOfTheWebSite)
{
    StoreLogin(kUser, kKey);
    TFRoutedesk &w = Open();
    ASSERT_TRUE(ListShows(3));
    SelectFile(w.ListView, "17");
    ASSERT_TRUE(Click(&TFRoutedesk::BEditOnlineClick));
    EXPECT_EQ(dialogs.openedUrls, QStringList({"https://desk.example/editor/17"}));
    // A path that would leave the web site is not opened.
    w.ListView->currentItem()->setText(3, "666");
    ASSERT_TRUE(Click(&TFRoutedesk::BEditOnlineClick));
    EXPECT_EQ(dialogs.openedUrls.size(), 1);
    ASSERT_NE(dialogs.last(), nullptr);
    EXPECT_EQ(dialogs.last()->caption, "Server error");
}

TEST_F(WindowTest, LoginIsStoredWithTheSecretOnlyInTheKeychain)
{
    TFRoutedesk &w = Open();
    // No login: the dialog opens after the first paint; the user types.
    WhenReady([&w] { return w.LoginDialog() != nullptr; }, [&w] {
        w.LoginDialog()->EUserID->setText(kUser);
        w.LoginDialog()->ESecret->setText(kKey);
        w.LoginDialog()->OKBtn->click();
    });
    ASSERT_TRUE(ListShows(3));
    w.ChkAutoOpen->setChecked(false);
    w.reject();
    EXPECT_EQ(store.secret, QString(kKey));
    const QByteArray file = settings.FileBytes();
    EXPECT_TRUE(file.contains("pilot"));
    EXPECT_FALSE(file.contains("s3cret"));

    // The next window restores both and lists at once.
    TFRoutedesk &again = Open();
    EXPECT_EQ(again.EUserID->text(), kUser);
    EXPECT_FALSE(again.ChkAutoOpen->isChecked());
    ASSERT_TRUE(ListShows(3));
}

TEST_F(WindowTest, ClipboardLoginTextReplacesTheStoredLoginOnlyWhenTheUserAgrees)
{
    StoreLogin(kUser, "wrong");
    TFRoutedesk &w = Open();
    ASSERT_TRUE(waitUntil([&] { return !w.Busy() && w.ListView->topLevelItemCount() == 3; }));
    const QString text = QStringLiteral("Route-Desk-API Magic: 4711 :") + kKey;

    // Declined: the stored login stays, the clipboard too, and the same text
    // is not asked about again.
    dialogs.answers = {platform::IDNO};
    bool asked = false;
    WhenReady([&] { return w.LoginDialog() != nullptr && !dialogs.messages.empty(); },
              [&] {
                  asked = true;
                  // A paint reads the clipboard again: OK once that is done.
                  AfterNextPaint(w.LoginDialog(), [&w] { w.LoginDialog()->OKBtn->click(); });
                  w.LoginDialog()->update();
              });
    QGuiApplication::clipboard()->setText(text);
    ASSERT_TRUE(waitUntil([&] { return asked && !w.LoginDialog() && !w.Busy(); }));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].buttons, platform::MB_YESNO);
    EXPECT_TRUE(dialogs.messages[0].text.contains("4711"));
    EXPECT_FALSE(dialogs.messages[0].text.contains(kKey));
    EXPECT_EQ(w.EUserID->text(), kUser);
    EXPECT_EQ(w.ESecret->text(), "wrong");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text);

    // Agreed, in a dialog opened from the button: the clipboard's login is taken.
    dialogs.messages.clear();
    dialogs.answers = {platform::IDYES};
    bool filled = false;
    WhenReady([&w] { return w.LoginDialog() != nullptr && w.LoginDialog()->ESecret->text() == kKey; },
              [&w, &filled] {
                  filled = w.LoginDialog()->EUserID->text() == "4711";
                  w.LoginDialog()->OKBtn->click();
              });
    QTimer::singleShot(0, &w, [&w] { w.BLoginClick(); });
    ASSERT_TRUE(waitUntil([&] { return filled && !w.LoginDialog() && !w.Busy(); }));
    EXPECT_EQ(w.EUserID->text(), "4711");
    EXPECT_EQ(w.ESecret->text(), kKey);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[1].text, "API login data added.");
    EXPECT_EQ(dialogs.messages[1].caption, "Route-Desk");
}

TEST_F(WindowTest, ClipboardLoginTextFillsAnEmptyLoginWithoutAQuestion)
{
    TFLogin d;
    QGuiApplication::clipboard()->setText(QStringLiteral("Route-Desk-API Magic:4711:") + kKey + ":");
    d.show();
    ASSERT_TRUE(waitUntil([&] { return d.ESecret->text() == kKey; }));
    EXPECT_EQ(d.EUserID->text(), "4711");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "API login data added.");
}

TEST_F(WindowTest, PlainHttpAddressSendsNoSecretUntilTheUserAgreesOnce)
{
    StoreLogin(kUser, kKey);
    dialogs.plainAddressAnswer = platform::IDNO;
    TFRoutedesk &w = Open();
    ASSERT_TRUE(waitUntil([&] { return RowTexts(w.ListView, 0).size() == 3; }));
    EXPECT_TRUE(w.LPlainAddress->isVisible());
    EXPECT_EQ(dialogs.plainAddressQuestions, 1);
    EXPECT_EQ(RowTexts(w.ListView, 0)[1], "Error receiving data from server!");
    EXPECT_TRUE(RowTexts(w.ListView, 0)[2].contains("not sent"));
    EXPECT_TRUE(server.Requests().isEmpty());
    EXPECT_FALSE(w.BDownload->isEnabled());

    // Asked again at the next try; once agreed, never again in this session.
    dialogs.plainAddressAnswer = platform::IDYES;
    ASSERT_TRUE(Click(&TFRoutedesk::BRefreshClick));
    ASSERT_TRUE(ListShows(3));
    SelectFile(w.ListView, "4");
    ASSERT_TRUE(Click(&TFRoutedesk::BDeleteClick));
    ASSERT_TRUE(ListShows(2));
    EXPECT_EQ(dialogs.plainAddressQuestions, 2);
    EXPECT_EQ(server.Requests().size(), 3);
    window.reset();
    routedesk::FirstPaint() = true;
    ASSERT_TRUE(Open().isVisible());
    ASSERT_TRUE(ListShows(2));
    EXPECT_EQ(dialogs.plainAddressQuestions, 2);
}

TEST_F(WindowTest, HttpsAddressShowsNoWarning)
{
    settings.SetAddresses(QStringLiteral("https://127.0.0.1:1"));
    TFRoutedesk w(store);
    EXPECT_FALSE(w.LPlainAddress->isVisibleTo(&w));
    settings.SetAddresses(server.ScriptAddress());
    TFRoutedesk plain(store);
    EXPECT_TRUE(plain.LPlainAddress->isVisibleTo(&plain));
}

TEST_F(WindowTest, AnOversizedFileEndsInTheLogAndWritesNothing)
{
    StoreLogin(kUser, kKey);
    TFRoutedesk &w = Open(scratch.path());
    ASSERT_TRUE(ListShows(3));
    // The service's account changes under the window: its answers grow past the cap.
    w.EUserID->setText(QStringLiteral("size%1").arg(20 * 1024 * 1024));
    SelectFile(w.ListView, "17");
    dialogs.saveNames.push_back(scratch.filePath("big.wpl"));
    ASSERT_TRUE(Click(&TFRoutedesk::BDownloadClick));
    EXPECT_TRUE(w.MDebug->toPlainText().contains("# ERROR0: reply too large"));
    EXPECT_TRUE(dialogs.proposedSaves.isEmpty());
    EXPECT_FALSE(QFile::exists(scratch.filePath("big.wpl")));
}

TEST_F(WindowTest, LoginCancelRestoresTheValuesOfTheLastPaint)
{
    TFLogin d;
    d.EUserID->setText("old");
    d.ESecret->setText("oldkey");
    d.show();
    ASSERT_TRUE(waitUntil([] { return routedesk::SavedUserID() == "old"; }));
    d.EUserID->setText("typed");
    d.ESecret->setText("typedkey");
    d.CancelBtn->click();
    EXPECT_EQ(d.EUserID->text(), "old");
    EXPECT_EQ(d.ESecret->text(), "oldkey");
    EXPECT_EQ(d.ESecret->echoMode(), QLineEdit::Password);
}

TEST_F(WindowTest, WithoutAddressesTheLoginDialogAsksForThem)
{
    settings.SetAddresses(QString(), QString());
    StoreLogin(kUser, kKey);
    TFRoutedesk &w = Open();
    // First the user cancels: the list says what is missing.
    // (Generous waits: the dialog follows the first paint, late on a busy machine;
    // "Cancel" restores what the dialog showed at its last paint, so it waits for one.)
    WhenReady([&w] { return w.LoginDialog() != nullptr && routedesk::SavedUserID() == kUser; },
              [&w] { w.LoginDialog()->CancelBtn->click(); }, 1500);
    ASSERT_TRUE(waitUntil([&] {
        return !w.Busy() && RowTexts(w.ListView, 0)
            == QStringList{"Service address required: enter it under \"Set Login data...\"."};
    }, 30000));
    EXPECT_TRUE(dialogs.messages.empty());

    // Then types the addresses: one that is no web address is refused.
    bool typed = false;
    WhenReady([&w] { return w.LoginDialog() != nullptr; }, [&] {
        TFLogin *d = w.LoginDialog();
        d->EServiceScriptAddress->setText("ftp://desk.example");
        d->EServiceWebAddress->setText("https://desk.example");
        d->OKBtn->click();
        EXPECT_EQ(dialogs.messages.size(), 1u);
        EXPECT_TRUE(d->isVisible());
        EXPECT_TRUE(d->LPlainWarning->text().isEmpty());
        d->EServiceScriptAddress->setText(server.ScriptAddress());
        EXPECT_TRUE(d->LPlainWarning->text().startsWith("Warning: an http address is not encrypted"));
        d->OKBtn->click();
        typed = true;
    }, 1500);
    w.BLogin->click();
    EXPECT_TRUE(typed);
    ASSERT_TRUE(waitUntil([&] { return !w.Busy() && w.ListView->topLevelItemCount() == 3 && w.BDownload->isEnabled(); },
                          30000));
    EXPECT_EQ(settings.Settings().value("ServiceScriptAddress").toString(), server.ScriptAddress());
    EXPECT_EQ(settings.Settings().value("ServiceWebAddress").toString(), "https://desk.example");
    EXPECT_FALSE(w.LPlainAddress->isHidden());
    // The secret went out over http only after the user agreed.
    EXPECT_EQ(dialogs.plainAddressQuestions, 1);
}

TEST_F(WindowTest, TheSelectedRowReadsFocusedOrNot)
{
    StoreLogin(kUser, kKey);
    TFRoutedesk &w = Open();
    ASSERT_TRUE(ListShows(3));
    SelectFile(w.ListView, "17");
    // The focus, and the look that goes with it, is only the list's or the
    // button's in the active window.
    w.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return w.isActiveWindow(); }));
    for (QWidget *focus : {static_cast<QWidget *>(w.ListView), static_cast<QWidget *>(w.BLogin)}) {
        focus->setFocus();
        ASSERT_TRUE(focus->hasFocus()) << focus->objectName().toStdString();
        ASSERT_TRUE(waitForQueuedCalls());   // the repaint the focus asked for
        const QRect r = w.ListView->visualItemRect(w.ListView->currentItem()).adjusted(2, 2, -2, -2);
        const double c = DrawnTextContrast(w.ListView->viewport()->grab(r).toImage());
        EXPECT_GE(c, 4.5) << focus->objectName().toStdString();
    }
}

namespace {
// The texts of `window` that their place cuts, or that lie outside it.
QStringList CutTexts(QWidget *window)
{
    QStringList cut;
    for (QWidget *c : window->findChildren<QWidget *>()) {
        const auto *label = qobject_cast<QLabel *>(c);
        if (c->isHidden() || (!label && !qobject_cast<QAbstractButton *>(c) && !qobject_cast<QLineEdit *>(c)))
            continue;
        const QSize need = c->sizeHint();
        const bool wraps = label && label->wordWrap();
        const int high = wraps ? label->heightForWidth(c->width()) : need.height();
        if (c->height() < high || (!wraps && !qobject_cast<QLineEdit *>(c) && c->width() < need.width()))
            cut << QStringLiteral("%1 %2x%3").arg(c->objectName()).arg(c->width()).arg(c->height());
        if (!window->rect().contains(QRect(c->mapTo(window, QPoint()), c->size())))
            cut << c->objectName() + QStringLiteral(" outside the window");
    }
    return cut;
}

// The application's font, `scale` times as large while it lives.
struct LargerFont {
    explicit LargerFont(double scale)
    {
        QFont font = usual;
        font.setPointSizeF(usual.pointSizeF() * scale);
        QApplication::setFont(font);
    }
    ~LargerFont() { QApplication::setFont(usual); }
    const QFont usual = QApplication::font();
};
} // namespace

// The login window at the usual font and a large one, with the warning for a
// plain address and without: every text whole, in its lines of the font.
TEST_F(WindowTest, TheLoginWindowFitsItsTextsInAnyFont)
{
    for (const double scale : {1.0, 1.5}) {
        for (const bool warned : {false, true}) {
            SCOPED_TRACE(QStringLiteral("font x%1%2").arg(scale).arg(warned ? ", warned" : "").toStdString());
            const LargerFont larger(scale);
            TFLogin login(nullptr, nullptr);
            login.EServiceScriptAddress->setText("https://routes.example/api");
            login.EServiceWebAddress->setText(warned ? "http://routes.example" : "https://routes.example");
            login.show();
            ASSERT_TRUE(waitUntil([&] { return login.isVisible(); }));
            EXPECT_EQ(CutTexts(&login), QStringList());
            EXPECT_EQ(login.LPlainWarning->text().isEmpty(), !warned);
        }
    }
}

// The exchange window at a large font, its warning for a plain service
// address shown: every text whole, the list below them.
TEST_F(WindowTest, TheWindowFitsItsTextsAndWarningInALargeFont)
{
    const LargerFont larger(1.5);
    StoreLogin(kUser, kKey);
    TFRoutedesk &w = Open();
    ASSERT_TRUE(ListShows(3));
    ASSERT_FALSE(w.LPlainAddress->isHidden());
    EXPECT_EQ(CutTexts(&w), QStringList());
    EXPECT_GT(w.ListView->y(), w.LPlainAddress->geometry().bottom());
}
