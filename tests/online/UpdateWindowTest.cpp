// The online versions window against a local file server (Python) that logs
// every request.

#include "common/fetch/FetchPolicy.h"
#include "link/online/PasswordStore.h"
#include "link/windows/UUpdate.h"
#include "../support/WaitUntil.h"

#include "platform/Dialogs.h"
#include "../support/ScriptedDialogs.h"
#include "platform/ProgramFolder.h"
#include "platform/widgets/FormStorage.h"
#include "../support/PrivateUserFolders.h"
#include "../support/FakePasswordStore.h"
#include "../support/PrintQString.h"
#include "../support/FileServer.h"
#include "../support/AnsweredBoxes.h"
#include "../support/HostileServer.h"
#include "../support/TlsCertificate.h"
#include "../support/WriteFaultInjection.h"

#include <optional>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSettings>
#include <QTabBar>
#include <QTemporaryDir>

#include <map>
#include <memory>

namespace {

QString Header(const QJsonObject &request, const QString &name)
{
    const QJsonObject h = request["headers"].toObject();
    for (auto it = h.begin(); it != h.end(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value().toString();
    return QString();
}
bool HasHeader(const QJsonObject &request, const QString &name)
{
    const QJsonObject h = request["headers"].toObject();
    for (auto it = h.begin(); it != h.end(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void WriteFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

class UpdateWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        QDir(tmp.path()).mkpath("prog/sub");
        programFolder.emplace(tmp.filePath("prog/sub"));
        userFolders.emplace(tmp.path());
        server = std::make_unique<FileServer>(QStringList{www(), tmp.filePath("server.log")}, tmp.filePath("server.log"));
        ASSERT_GT(server->port, 0);
        WriteList(server->Url(""));
        WriteFile(www() + "/SV-Firmware-Notice.txt", "# notices\nHB 2.22a;Hinweis;Notice;http://de.example/;http://en.example/\n");
        WriteFile(www() + "/fw/HB_2.22a.hex", ":00000001FF\n");
        WriteFile(www() + "/fw/manual", "%PDF-1.4\n");
        WriteFile(www() + "/tools/Setup_9.99a.exe", QByteArray(5000, 'T'));
        setting("WebHost", "localhost");
        setting("VersionListUrl", server->Url("SV-Versions.txt"));
        setting("FirmwareNoticeUrl", server->Url("SV-Firmware-Notice.txt"));
    }
    void TearDown() override
    {
        fetch::SetTimeScale(1.0);
        fetch::SetTrustedCertificates(QString());
        window.reset();
        userFolders.reset();
        programFolder.reset();
    }
    QString www() const { return tmp.filePath("www"); }
    QString downloads() const { return tmp.filePath("prog/sub/Downloads/"); }
    void setting(const QString &key, const QVariant &v)
    {
        platform::TFormStorage("Update").SetValue(key, v);
        platform::TFormStorage("Update").Flush();
    }
    void WriteList(const QString &base)
    {
        const QString list = QStringList{
            "Version list", "###",
            "HelmBoard V2.23a", base + "fw/HB_2.22a.hex", "V9.99a", base + "tools/Setup_9.99a.exe",
            "HelmBoard firmware", "Info: http://info.example/hb",
            "###", "HelmBoard V2.21a", base + "cd/fw/HB_2.22a.hex?name=../../x.hex", "", "", "sneaky name",
            "###", "WayBoard V2.05a", base + "status/401", "", "", "needs a login",
            "###", "WayBoard V2.04a", base + "missing.hex", "", "", "gone",
            "###", "Skyvane-Tool V2.22a", base + "pdf/fw/manual", "", "", "the manual",
        }.join("\r\n");
        WriteFile(www() + "/SV-Versions.txt", list.toLatin1());
    }
    TFUpdate &make()
    {
        window = std::make_unique<TFUpdate>(nullptr, &store);
        window->RestoreFormStorage();
        return *window;
    }
    void check(TFUpdate &w)
    {
        w.BCheckForUpdatesClick();
        ASSERT_TRUE(waitUntil([&w] { return !w.CheckRunning(); }, 20000));
    }
    // "Download" on the selected row, to its last line.
    void download(TFUpdate &w)
    {
        w.BDownloadClick();
        ASSERT_TRUE(waitUntil([&w] { return !w.DownloadRunning(); }, 20000));
    }
    void selectRow(TFUpdate &w, const QString &tab, int row)
    {
        for (int i = 0; i < w.Tabs->count(); ++i)
            if (w.Tabs->tabText(i) == tab)
                w.Tabs->setCurrentIndex(i);
        w.LBVersions->setCurrentRow(row);
    }
    QStringList text(TFUpdate &w) { return w.MText->toPlainText().split('\n'); }
    QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The window lists one entry, downloaded from `path` on the server.
    void listOne(TFUpdate &w, const QString &path)
    {
        w.Versions().VersionList = QStringList{"###", "HelmBoard V2.23a", server->Url(path), "", "", "one"};
        w.ParseVersionList();
        selectRow(w, "HelmBoard", 0);
    }
    // An https server of the same documents, its certificate trusted by the
    // fetches; null when it could not be started.
    std::unique_ptr<FileServer> startTls()
    {
        const TlsCertificate certificate = MakeTlsCertificate(tmp);
        if (!certificate.Made())
            return nullptr;
        fetch::SetTrustedCertificates(certificate.certificate);
        auto tls = std::make_unique<FileServer>(QStringList{www(), tmp.filePath("tls.log"), "--tls", certificate.serverPem},
                                                tmp.filePath("tls.log"));
        return tls->port > 0 ? std::move(tls) : nullptr;
    }
    QStringList partFiles() { return QDir(downloads()).entryList({"*.part"}, QDir::Files | QDir::Dirs | QDir::Hidden); }
    // What a good check left: the list, its file and the check's date.
    struct Kept {
        QStringList list;
        QByteArray file;
        double stamp = 0;
        QStringList rows;   // shown
    };
    static QStringList rows(TFUpdate &w)
    {
        QStringList out;
        for (int i = 0; i < w.LBVersions->count(); ++i)
            out << w.LBVersions->item(i)->text();
        return out;
    }
    Kept checkedOnce(TFUpdate &w)
    {
        check(w);
        EXPECT_EQ(w.Tabs->count(), 3);
        return {w.Versions().VersionList, read(downloads() + "SV-Versions.txt"), lastCheck(), rows(w)};
    }
    // A failed check kept all of it, shown and on disk, "Download" ready for
    // the row chosen, and left no part file.
    void expectKept(TFUpdate &w, const Kept &kept)
    {
        EXPECT_EQ(w.Versions().VersionList, kept.list);
        EXPECT_EQ(rows(w), kept.rows);
        EXPECT_EQ(w.BDownload->isEnabled(), w.LBVersions->currentRow() >= 0);
        EXPECT_EQ(w.Tabs->count(), 3);
        EXPECT_EQ(read(downloads() + "SV-Versions.txt"), kept.file);
        EXPECT_EQ(lastCheck(), kept.stamp);
        EXPECT_EQ(partFiles(), QStringList());
    }
    double lastCheck() { return platform::TFormStorage("Setup").ReadFloat("LastUpdateCheck", 0); }
    int listRequests()
    {
        int n = 0;
        for (const QJsonObject &r : server->Requests())
            n += r["path"].toString() == "/SV-Versions.txt";
        return n;
    }

    QTemporaryDir tmp;
    std::optional<PrivateUserFolders> userFolders;
    std::optional<platform::ScopedProgramFolder> programFolder;
    FakePasswordStore store;
    platform::ScopedScriptedDialogs dialogs;
    std::unique_ptr<FileServer> server;
    std::unique_ptr<TFUpdate> window;
};

TEST_F(UpdateWindow, CheckFillsListWithExactHeadersAndCredentialsOnlyForTheList)
{
    setting("HttpCli1.Username", "user");
    setting("HttpCli1.Password", "pw");   // a clear value from an earlier version
    TFUpdate &w = make();
    EXPECT_FALSE(platform::TFormStorage("Update").Contains("HttpCli1.Password"));
    EXPECT_EQ(store.values["Update/HttpCli1.Password"], "pw");
    check(w);
    EXPECT_TRUE(QFile::exists(downloads() + "SV-Versions.txt"));
    EXPECT_TRUE(QFile::exists(downloads() + "SV-Firmware-Notice.txt"));
    ASSERT_EQ(w.Tabs->count(), 3);
    EXPECT_EQ(w.Tabs->tabText(0), "HelmBoard");
    EXPECT_EQ(w.Tabs->tabText(1), "WayBoard");
    EXPECT_EQ(w.Tabs->tabText(2), "Skyvane-Tool");
    EXPECT_EQ(w.LBVersions->count(), 2);
    EXPECT_GT(lastCheck(), 40000.0);
    EXPECT_EQ(w.Versions().FirmwareNoticeList.size(), 2);

    const auto requests = server->Requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const QJsonObject &r : requests) {
        EXPECT_EQ(Header(r, "User-Agent"), "Skyvane-Tool");
        EXPECT_EQ(Header(r, "Accept"), "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/pdf, */*");
        EXPECT_EQ(Header(r, "Cache-Control"), "no-cache");
        EXPECT_FALSE(HasHeader(r, "If-Modified-Since"));
    }
    EXPECT_EQ(requests[0]["path"].toString(), "/SV-Versions.txt");
    EXPECT_EQ(Header(requests[0], "Authorization"), "Basic " + QByteArray("user:pw").toBase64());
    EXPECT_FALSE(HasHeader(requests[1], "Authorization"));   // the second client sends none

    // The window shown later lists the entries; the info button carries the address.
    selectRow(w, "HelmBoard", 0);
    EXPECT_TRUE(w.BInfoUrl->isVisibleTo(&w));
    EXPECT_EQ(w.BInfoUrl->toolTip(), "http://info.example/hb");
    EXPECT_EQ(text(w)[0], "## Requires V9.99a");
}

TEST_F(UpdateWindow, NoCredentialsAfterARedirectToAnotherServer)
{
    FileServer second({www(), tmp.filePath("second.log")}, tmp.filePath("second.log"));
    ASSERT_GT(second.port, 0);
    setting("HttpCli1.Username", "user");
    store.values["Update/HttpCli1.Password"] = "pw";
    setting("VersionListUrl", server->Url(QString("redirect/%1/SV-Versions.txt").arg(second.port)));
    TFUpdate &w = make();
    check(w);
    EXPECT_EQ(w.Tabs->count(), 3);
    ASSERT_FALSE(second.Requests().empty());
    EXPECT_FALSE(HasHeader(second.Requests()[0], "Authorization"));
    EXPECT_TRUE(HasHeader(server->Requests()[0], "Authorization"));
}

TEST_F(UpdateWindow, ProxyCarriesTheFirstClientOnly)
{
    FileServer proxy({"--proxy", tmp.filePath("proxy.log")}, tmp.filePath("proxy.log"));
    ASSERT_GT(proxy.port, 0);
    setting("HttpCli1.Proxy", "127.0.0.1");
    setting("HttpCli1.ProxyPort", QString::number(proxy.port));
    setting("HttpCli1.ProxyUsername", "puser");
    store.values["Update/HttpCli1.ProxyPassword"] = "ppw";
    TFUpdate &w = make();
    check(w);
    EXPECT_EQ(w.Tabs->count(), 3);
    const auto viaProxy = proxy.Requests();
    ASSERT_FALSE(viaProxy.empty());
    EXPECT_EQ(viaProxy.back()["path"].toString(), server->Url("SV-Versions.txt"));
    EXPECT_EQ(Header(viaProxy.back(), "Proxy-Authorization"), "Basic " + QByteArray("puser:ppw").toBase64());
    for (const QJsonObject &r : viaProxy)
        EXPECT_FALSE(r["path"].toString().contains("Notice"));
    bool directNotice = false;
    for (const QJsonObject &r : server->Requests())
        directNotice |= r["path"].toString() == "/SV-Firmware-Notice.txt";
    EXPECT_TRUE(directNotice);
}

TEST_F(UpdateWindow, FailedChecksKeepWhatWasThere)
{
    TFUpdate &w = make();
    check(w);
    ASSERT_EQ(w.Tabs->count(), 3);
    const double stamp = lastCheck();
    const QStringList oldList = w.Versions().VersionList;
    const size_t requestsBefore = server->Requests().size();

    setting("VersionListUrl", server->Url("status/404"));
    check(w);
    EXPECT_EQ(text(w).back(), "ERROR: HTTP status 404");
    EXPECT_EQ(w.Tabs->count(), 3);
    EXPECT_EQ(w.Versions().VersionList, oldList);
    EXPECT_EQ(lastCheck(), stamp);
    EXPECT_TRUE(QFile(downloads() + "SV-Versions.txt").size() > 100);

    setting("WebHost", "no-such-host.invalid");
    const size_t n = server->Requests().size();
    check(w);
    EXPECT_EQ(text(w), (QStringList{"Trying to resolve http://no-such-host.invalid ...", "Error!"}));
    EXPECT_EQ(server->Requests().size(), n);

    setting("WebHost", "localhost");
    w.CBCheckForUpdates->setChecked(false);
    check(w);
    EXPECT_EQ(text(w), QStringList{"Trying to resolve http://localhost ..."});
    EXPECT_EQ(server->Requests().size(), n);
    EXPECT_GT(n, requestsBefore);
}

TEST_F(UpdateWindow, DownloadsStayInDownloads)
{
    TFUpdate &w = make();
    check(w);
    // Content-Disposition "../../x.hex": only Downloads/x.hex.
    selectRow(w, "HelmBoard", 1);
    download(w);
    EXPECT_TRUE(QFile::exists(downloads() + "x.hex"));
    EXPECT_FALSE(QFile::exists(tmp.filePath("prog/x.hex")));
    EXPECT_FALSE(QFile::exists(tmp.filePath("x.hex")));
    EXPECT_TRUE(text(w).contains("File: x.hex"));
    EXPECT_EQ(w.windowTitle(), "Online Versions ");

    // PDF without a point in its name.
    selectRow(w, "Skyvane-Tool", 0);
    download(w);
    EXPECT_TRUE(QFile::exists(downloads() + "manual.pdf"));

    // Failures.
    selectRow(w, "WayBoard", 0);
    download(w);
    EXPECT_EQ(text(w).mid(1, 2), (QStringList{"Error 401", "Permission denied !"}));
    selectRow(w, "WayBoard", 1);
    download(w);
    EXPECT_EQ(text(w).mid(1, 2), (QStringList{"Error 404", "File not found !"}));
    EXPECT_FALSE(QFile::exists(downloads() + "missing.hex"));

    // The required tool: asked, fetched; the next time it already exists.
    selectRow(w, "HelmBoard", 0);
    dialogs.answers.push_back(platform::IDYES);
    download(w);
    ASSERT_NE(dialogs.last(), nullptr);
    EXPECT_EQ(dialogs.last()->text, "Do you want to download the required Skyvane-Tool ?");
    EXPECT_EQ(QFile(downloads() + "Setup_9.99a.exe").size(), 5000);
    const size_t asked = dialogs.messages.size();
    dialogs.answers.push_back(platform::IDYES);   // the firmware fetched before is replaced
    download(w);
    EXPECT_EQ(dialogs.messages.size(), asked + 1);
    EXPECT_EQ(dialogs.last()->text, "HB_2.22a.hex already exists in Downloads. Replace it?");
    EXPECT_TRUE(text(w).contains("Setup_9.99a.exe already exists. No need to download..."));
}

TEST_F(UpdateWindow, SavedListsLoadAtStartAndAnswerTheBoards)
{
    { TFUpdate &w = make(); check(w); }
    window.reset();
    TFUpdate &w = make();   // the next start reads what the last one saved
    EXPECT_EQ(w.Tabs->count(), 3);
    EXPECT_FALSE(w.CheckNewestVersion("HelmBoard", 2, 21, 0));
    // 2.22a has a notice: shown, and the check is true although 2.23a exists.
    dialogs.answers.push_back(platform::IDYES);
    EXPECT_TRUE(w.CheckNewestVersion("HelmBoard", 2, 22, 0));
    // Asked by a frame's handler: the box comes once it has returned.
    EXPECT_TRUE(dialogs.messages.empty());
    QCoreApplication::sendPostedEvents();
    ASSERT_NE(dialogs.last(), nullptr);
    EXPECT_EQ(dialogs.last()->caption, "WARNING");
    EXPECT_EQ(dialogs.openedUrls, QStringList{"http://en.example/"});
    EXPECT_TRUE(w.CheckNewestVersion("DO-Ruzi", 2, 22, 0));
}

// Nothing waits for a fetch: closing the window ends a download with its
// error lines, and a window that goes while the list is on its way leaves
// no part file; neither leaves a saved file.
// The finished download is synced beside the event loop: a sync that fails
// keeps the old file, leaves no part file and says the system's reason; one
// that succeeds puts the file in place.
TEST_F(UpdateWindow, ADownloadIsSyncedBeforeItTakesTheOldOnesPlace)
{
    TFUpdate &w = make();
    WriteFile(www() + "/fw/new.hex", "new");
    WriteFile(downloads() + "kept.hex", "old");
    listOne(w, "cd/fw/new.hex?name=kept.hex");
    dialogs.answers.assign({platform::IDYES});
    ArmWriteFault(QFile::encodeName(QDir(downloads()).canonicalPath()).constData(), WriteFaultFsync, 0);
    download(w);
    DisarmWriteFault();
    EXPECT_TRUE(text(w).contains("Error: cannot save kept.hex.part: Input/output error")) << text(w).join('|').toStdString();
    EXPECT_EQ(read(downloads() + "kept.hex"), "old");
    EXPECT_TRUE(partFiles().isEmpty());
    dialogs.answers.assign({platform::IDYES});
    download(w);
    EXPECT_EQ(read(downloads() + "kept.hex"), "new");
    EXPECT_TRUE(partFiles().isEmpty());
}

// A list update that fails keeps the list shown, also once the window is
// opened again, and the one on disk; after a failed download "Download"
// follows the row chosen, the title no longer says it downloads, and no
// failure's line carries a status of success.
TEST_F(UpdateWindow, AfterAFailureTheWindowKeepsWhatItHad)
{
    TFUpdate &w = make();
    w.show();
    const Kept kept = checkedOnce(w);
    ASSERT_FALSE(kept.rows.isEmpty());
    setting("VersionListUrl", server->Url("endless/200/SV-Versions.txt"));
    check(w);
    EXPECT_EQ(text(w).back(), "ERROR: reply too large");
    expectKept(w, kept);
    w.close();
    w.show();
    expectKept(w, kept);
    EXPECT_TRUE(w.BDownload->isEnabled());

    struct Case {
        QString path;
        QString line;
    } cases[] = {
        {"endless/200/fw.hex", "Error: reply too large"},   // begun: the title said "Downloading"
        {"status/401", "Error 401"},
        {"missing.hex", "Error 404"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        listOne(w, c.path);
        w.Versions().VersionList << QStringList{"###", "HelmBoard V2.22a", server->Url("fw/HB_2.22a.hex"), "", "", "two"};
        w.ParseVersionList();
        download(w);
        EXPECT_TRUE(text(w).contains(c.line)) << text(w).join('|').toStdString();
        EXPECT_TRUE(text(w).filter(QRegularExpression("^Error 2\\d\\d")).isEmpty()) << text(w).join('|').toStdString();
        EXPECT_EQ(w.windowTitle(), "Online Versions ");
        EXPECT_TRUE(w.BDownload->isEnabled());
        w.LBVersions->setCurrentRow(1);
        EXPECT_TRUE(w.BDownload->isEnabled());
        // and the other entry comes down.
        download(w);
        EXPECT_TRUE(text(w).contains("File: HB_2.22a.hex")) << text(w).join('|').toStdString();
        EXPECT_TRUE(w.BDownload->isEnabled());
        QFile::remove(downloads() + "HB_2.22a.hex");
    }
}

TEST_F(UpdateWindow, AFetchEndsWithTheWindow)
{
    TFUpdate &w = make();
    w.Versions().VersionList = QStringList{"###", "HelmBoard V2.23a", server->Url("hold/fw/HB_2.22a.hex"), "", "", "held"};
    w.ParseVersionList();
    w.show();
    selectRow(w, "HelmBoard", 0);
    w.BDownloadClick();
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(downloads() + "HB_2.22a.hex.part"); }, 20000));
    EXPECT_TRUE(w.DownloadRunning());
    w.close();
    EXPECT_FALSE(w.DownloadRunning());
    EXPECT_EQ(text(w).filter(QRegularExpression("^Error: aborted$")).size(), 1);
    // The title says the download is over.
    EXPECT_EQ(w.windowTitle(), "Online Versions ");
    EXPECT_EQ(text(w).last(), "URL: " + server->Url("hold/fw/HB_2.22a.hex"));
    EXPECT_FALSE(QFile::exists(downloads() + "HB_2.22a.hex.part"));
    EXPECT_FALSE(QFile::exists(downloads() + "HB_2.22a.hex"));

    setting("VersionListUrl", server->Url("hold/SV-Versions.txt"));
    TFUpdate &again = make();
    again.BCheckForUpdatesClick();
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(downloads() + "SV-Versions.txt.part"); }, 20000));
    EXPECT_TRUE(again.CheckRunning());
    window.reset();
    EXPECT_FALSE(QFile::exists(downloads() + "SV-Versions.txt.part"));
    EXPECT_FALSE(QFile::exists(downloads() + "SV-Versions.txt"));
}

// Bad servers: each check ends with its error line within its limits, the
// connection is dropped, the old list and its date stay, no part file is left.
TEST_F(UpdateWindow, BadServersEndTheCheckAndKeepTheOldList)
{
    TFUpdate &w = make();
    const Kept kept = checkedOnce(w);
    QByteArray noise(300 * 1024, '\0');
    for (qsizetype i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + i / 13) & 0xff);
    WriteFile(www() + "/noise.txt", noise);
    WriteFile(www() + "/prose.txt", "Versions\r\n###\r\nno header here\r\n");
    // The list cut in its last entry's address, the connection closed.
    const QString cutList = QString("cut/%1/SV-Versions.txt").arg(read(www() + "/SV-Versions.txt").indexOf("fw/manual") + 5);
    struct Case {
        QString path;
        double timeScale;   // 30 s without a byte, 60 s in all, as the case needs them
        QString line;
        bool bad;           // a bad server that logs the client's going
    } cases[] = {
        {"silent/SV-Versions.txt", 0.02, "ERROR: no answer", true},
        {"drip/SV-Versions.txt", 0.02, "ERROR: no complete answer in time", true},
        {"endless/200/SV-Versions.txt", 1.0, "ERROR: reply too large", true},
        {"endless/404/SV-Versions.txt", 1.0, "ERROR: reply too large", true},
        {"endless/302/SV-Versions.txt", 1.0, "ERROR: reply too large", true},
        {"noise.txt", 1.0, "ERROR: not a version list (not a text file)", false},
        {"prose.txt", 1.0, "ERROR: not a version list (no entry with a product and a version)", false},
        {cutList, 1.0, "ERROR: the version list is cut short (its last entry has 2 of its 5 lines)", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        fetch::SetTimeScale(c.timeScale);
        setting("VersionListUrl", server->Url(c.path));
        check(w);
        EXPECT_EQ(text(w).back(), c.line);
        if (c.bad) {
            EXPECT_TRUE(waitUntil([&] { return server->Closed("/" + c.path); }, 20000));
        }
        expectKept(w, kept);
    }
}

// The hostile server's rows: each check ends with its error line, keeps the
// old list and its date, and the server sees its connection closed within a
// second of the error.
TEST_F(UpdateWindow, HostileServersEndTheCheckAndCloseTheirConnections)
{
    HostileServer hostile;
    ASSERT_GT(hostile.port, 0);
    WriteFile(hostile.Root() + "/SV-Versions.txt", read(www() + "/SV-Versions.txt"));
    TFUpdate &w = make();
    const Kept kept = checkedOnce(w);
    const QString tooLarge = "ERROR: reply too large";
    const std::map<QString, QString> lines{
        {"silent", "ERROR: no answer"},
        {"drip", "ERROR: no complete answer in time"},
        {"endless200", tooLarge},
        {"endless404", tooLarge},
        {"endless302", tooLarge},
        {"chunksize", "ERROR: broken reply"},
        {"chunkext", tooLarge},   // counted on the wire: the extension yields no byte of the body
        {"gzipbomb", tooLarge},
        {"redirectloop", "ERROR: too many redirects"},
        {"redirectfile", "ERROR: redirect refused"},
        {"cut10", "ERROR: the version list is cut short"},   // and where the cut fell
        {"trailers", tooLarge},
        {"deflateblocks", tooLarge},
        {"userinfo", "ERROR: redirect refused"},
        {"post307", "ERROR: connection closed by the server"},   // a GET goes on: it carries no body
        {"notmodified", "ERROR: HTTP status 304"},   // an answer, not a redirect
        {"gzip250", tooLarge},
        {"twolengths", "ERROR: broken reply"},
        {"lengthchunked", "ERROR: broken reply"},
        {"tegzip", "ERROR: broken reply"},
        {"tefolded", "ERROR: broken reply"},
    };
    for (const HostileRow &row : HostileRows()) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(lines.count(row.name), 1u);
        fetch::SetTimeScale(row.timeScale);
        const QString path = QStringLiteral("/%1/SV-Versions.txt").arg(row.name);
        setting("VersionListUrl", hostile.Url(path.mid(1)));
        check(w);
        QElapsedTimer sinceError;
        sinceError.start();
        const QString shown = text(w).back();
        EXPECT_TRUE(row.name == QLatin1String("cut10") ? shown.startsWith(lines.at(row.name)) : shown == lines.at(row.name))
            << shown.toStdString();
        EXPECT_TRUE(ClosedWithinASecond(hostile, path, sinceError));
        expectKept(w, kept);
    }
}

// A download is written to its file as it arrives, whatever its encoding:
// a body that would inflate to 250 MiB comes as the server sends it, in
// blocks no larger than a plain body's; a head that frames its body two
// ways saves nothing.
TEST_F(UpdateWindow, DownloadsComeInBoundedBlocksAndFramedOneWay)
{
    HostileServer hostile;
    ASSERT_GT(hostile.port, 0);
    TFUpdate &w = make();
    qint64 largest = 0;
    QObject::connect(&w.HttpCli1, &online::HttpClient::DocData, &w, [&](qint64 n) { largest = qMax(largest, n); });
    struct Case {
        QString row;
        QString line;
        bool saved;
    } cases[] = {
        {"gzip250", "File: fw.hex", true},
        {"twolengths", "Error: broken reply", false},
        {"lengthchunked", "Error: broken reply", false},
        {"tegzip", "Error: broken reply", false},
        {"tefolded", "Error: broken reply", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row.toStdString());
        QFile::remove(downloads() + "fw.hex");
        largest = 0;
        w.Versions().VersionList = QStringList{"###", "HelmBoard V2.23a", hostile.Url(c.row + "/fw.hex"), "", "", "one"};
        w.ParseVersionList();
        selectRow(w, "HelmBoard", 0);
        download(w);
        EXPECT_TRUE(text(w).contains(c.line)) << text(w).join('|').toStdString();
        const QByteArray saved = read(downloads() + "fw.hex");
        EXPECT_EQ(!saved.isEmpty(), c.saved);
        if (c.saved) {
            EXPECT_TRUE(saved.startsWith("\x1f\x8b"));   // as sent, never inflated in memory
            EXPECT_LT(saved.size(), fetch::kMiB);
        }
        EXPECT_LE(largest, 384 * 1024);   // what waits for the file, and one read
        EXPECT_EQ(partFiles(), QStringList());
    }
}

// A version list fetched over https may name its files by either scheme;
// a file it names by https never comes over http, not through a redirect:
// neither the firmware nor the required tool.
TEST_F(UpdateWindow, AFileNamedByHttpsNeverComesOverHttp)
{
    const std::unique_ptr<FileServer> tls = startTls();
    ASSERT_TRUE(tls);
    const QString secure = QString("https://127.0.0.1:%1/").arg(tls->port);
    const QString downgrade = secure + QString("redirect/%1/").arg(server->port);
    WriteFile(www() + "/tls/SV-Versions.txt",
              QStringList{"###", "HelmBoard V2.23a", downgrade + "fw/HB_2.22a.hex", "", "", "downgraded firmware",
                          "###", "HelmBoard V2.22a", secure + "fw/HB_2.22a.hex", "V9.99a",
                          downgrade + "tools/Setup_9.99a.exe", "downgraded tool"}
                  .join("\r\n")
                  .toLatin1());
    setting("VersionListUrl", secure + "tls/SV-Versions.txt");
    TFUpdate &w = make();
    check(w);
    ASSERT_EQ(w.LBVersions->count(), 2) << text(w).join('|').toStdString();

    selectRow(w, "HelmBoard", 0);
    download(w);
    EXPECT_EQ(text(w).mid(1, 2), (QStringList{"Error 302: redirect refused", "URL: " + downgrade + "fw/HB_2.22a.hex"}));
    EXPECT_FALSE(QFile::exists(downloads() + "HB_2.22a.hex"));

    selectRow(w, "HelmBoard", 1);
    dialogs.answers.push_back(platform::IDYES);   // the required tool
    download(w);
    EXPECT_EQ(read(downloads() + "HB_2.22a.hex"), ":00000001FF\n");   // by https throughout
    EXPECT_TRUE(text(w).contains("Error 302: redirect refused")) << text(w).join('|').toStdString();
    EXPECT_FALSE(QFile::exists(downloads() + "Setup_9.99a.exe"));
    EXPECT_EQ(partFiles(), QStringList());
    for (const QJsonObject &r : server->Requests())
        EXPECT_FALSE(r["path"].toString().contains("HB_2.22a.hex") || r["path"].toString().contains("Setup_9.99a.exe"));
}

// The list names what is flashed: asked for by https, neither it nor the
// notice beside it comes over http through a redirect.
TEST_F(UpdateWindow, AListAskedByHttpsNeverComesOverHttp)
{
    const std::unique_ptr<FileServer> tls = startTls();
    ASSERT_TRUE(tls);
    const QString downgrade = QString("https://127.0.0.1:%1/redirect/%2/").arg(tls->port).arg(server->port);
    setting("VersionListUrl", downgrade + "SV-Versions.txt");
    setting("FirmwareNoticeUrl", downgrade + "SV-Firmware-Notice.txt");
    TFUpdate &w = make();
    check(w);
    EXPECT_EQ(text(w).back(), "ERROR: redirect refused");
    EXPECT_EQ(w.LBVersions->count(), 0);
    EXPECT_FALSE(QFile::exists(downloads() + "SV-Versions.txt"));
    EXPECT_TRUE(w.Versions().FirmwareNoticeList.isEmpty());
    EXPECT_EQ(partFiles(), QStringList());
    EXPECT_TRUE(server->Requests().empty());
}

// Whatever address or name the server gives, the list and the notice are
// saved under their own names, and the next start reads them.
TEST_F(UpdateWindow, TheListAndTheNoticeKeepTheirOwnNames)
{
    WriteFile(www() + "/versions.php", read(www() + "/SV-Versions.txt"));
    WriteFile(downloads() + "HB_2.22a.hex", "mine");
    setting("VersionListUrl", server->Url("versions.php?"));
    setting("FirmwareNoticeUrl", server->Url("cd/SV-Firmware-Notice.txt?name=HB_2.22a.hex"));
    { TFUpdate &w = make(); check(w); }
    EXPECT_TRUE(QFile::exists(downloads() + "SV-Versions.txt"));
    EXPECT_TRUE(QFile::exists(downloads() + "SV-Firmware-Notice.txt"));
    EXPECT_FALSE(QFile::exists(downloads() + "versions.php"));
    EXPECT_EQ(read(downloads() + "HB_2.22a.hex"), "mine");
    window.reset();
    TFUpdate &w = make();
    EXPECT_EQ(w.Tabs->count(), 3);
    EXPECT_EQ(w.Versions().FirmwareNoticeList.size(), 2);
}

// A download takes the server's name made safe, ends within its limits,
// replaces a file only when the user says so, and fails when its part file
// cannot be written.
TEST_F(UpdateWindow, DownloadsEndWithinLimitsUnderSafeNames)
{
    TFUpdate &w = make();
    const QString longName = QString(251, 'a') + ".hex";
    WriteFile(www() + "/fw/new.hex", "new");
    WriteFile(www() + QString::fromUtf16(u"/fw/\u202egpj\u0085.hex"), "new");
    // A tool installer is larger than any text the window fetches.
    const QByteArray installer = QByteArray(20 * 1024 * 1024, 'i');
    WriteFile(www() + "/tool/setup.exe", installer);
    struct Case {
        QString path;
        std::vector<int> answers;   // to the question to replace a file
        QString saved;              // the file saved, empty: none
        QString line;               // the line that says what came of it
    } cases[] = {
        {"endless/200/fw.hex", {}, {}, "Error: reply too large"},
        {"cd/fw/new.hex?name=" + longName, {}, QString(116, 'a') + ".hex", "File: " + QString(116, 'a') + ".hex"},
        {"cd/fw/new.hex?name=../.hidden.hex", {}, "hidden.hex", "File: hidden.hex"},
        {"fw/%E2%80%AEgpj%C2%85.hex", {}, "gpj.hex", "Downloading gpj.hex... (0kB)"},
        {"cd/fw/new.hex?name=hidden.hex", {platform::IDNO}, {}, "Error: not saved: the hidden.hex in Downloads is kept"},
        {"cd/fw/new.hex?name=hidden.hex", {platform::IDYES}, "hidden.hex", "File: hidden.hex"},
        {"tool/setup.exe", {}, "setup.exe", "File: setup.exe"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        if (!c.answers.empty())
            WriteFile(downloads() + "hidden.hex", "old");
        dialogs.messages.clear();
        dialogs.answers.assign(c.answers.begin(), c.answers.end());
        listOne(w, c.path);
        download(w);
        EXPECT_TRUE(text(w).contains(c.line)) << text(w).join('|').toStdString();
        EXPECT_EQ(dialogs.messages.size(), c.answers.size());
        if (!c.saved.isEmpty()) {
            EXPECT_EQ(read(downloads() + c.saved), c.saved == "setup.exe" ? installer : QByteArray("new"));
        }
        if (!c.answers.empty() && c.saved.isEmpty()) {
            EXPECT_EQ(read(downloads() + "hidden.hex"), "old");
        }
        EXPECT_EQ(partFiles(), QStringList());
    }
    EXPECT_EQ(QDir(downloads()).entryList(QDir::Files | QDir::Hidden), (QStringList{QString(116, 'a') + ".hex", "gpj.hex", "hidden.hex", "setup.exe"}));
    EXPECT_TRUE(waitUntil([&] { return server->Closed("/endless/200/fw.hex"); }, 20000));

    // A part file that cannot be written fails the download with a message.
    QDir().mkpath(downloads() + "new.hex.part");
    listOne(w, "fw/new.hex");
    download(w);
    EXPECT_TRUE(text(w).filter(QRegularExpression("^Error: cannot write new.hex.part: .+")).size() == 1)
        << text(w).join('|').toStdString();
    EXPECT_FALSE(QFile::exists(downloads() + "new.hex"));
}

// A download is saved as every file: a link left at its part file's name is
// never written through, and a file in Downloads that is a chain of links
// gets the new bytes at the chain's end, every link kept.
TEST_F(UpdateWindow, ADownloadTakesItsPlaceAsEverySaveDoes)
{
    TFUpdate &w = make();
    WriteFile(www() + "/fw/new.hex", "new");
    const QString elsewhere = tmp.filePath("elsewhere.txt"), kept = tmp.filePath("kept.hex");
    WriteFile(elsewhere, "not ours");
    WriteFile(kept, "old");
    ASSERT_TRUE(QDir().mkpath(downloads()));
    ASSERT_TRUE(QFile::link(elsewhere, downloads() + "new.hex.part"));
    ASSERT_TRUE(QFile::link(kept, tmp.filePath("middle.hex")));
    ASSERT_TRUE(QFile::link(tmp.filePath("middle.hex"), downloads() + "new.hex"));

    dialogs.answers = {platform::IDYES};   // replace the new.hex there
    listOne(w, "fw/new.hex");
    download(w);
    EXPECT_TRUE(text(w).contains("File: new.hex")) << text(w).join('|').toStdString();
    EXPECT_EQ(read(elsewhere), "not ours");
    EXPECT_EQ(read(kept), "new");
    EXPECT_TRUE(QFileInfo(downloads() + "new.hex").isSymLink());
    EXPECT_TRUE(QFileInfo(tmp.filePath("middle.hex")).isSymLink());
    EXPECT_EQ(partFiles(), QStringList());
}

// A closed window ends its chain whichever client ends first: the list's
// end starts no notice fetch.
TEST_F(UpdateWindow, AClosedWindowEndsItsChain)
{
    setting("VersionListUrl", server->Url("hold/SV-Versions.txt"));
    TFUpdate &w = make();
    w.show();
    w.BCheckForUpdates->click();
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(downloads() + "SV-Versions.txt.part"); }, 20000));
    w.close();
    EXPECT_FALSE(w.HttpCli2.Busy());
    EXPECT_FALSE(w.CheckRunning());
    EXPECT_EQ(text(w).back(), "ERROR: aborted");
    // Shown again, the window checks as before; the notice is asked for once.
    setting("VersionListUrl", server->Url("SV-Versions.txt"));
    w.show();
    check(w);
    EXPECT_EQ(w.Tabs->count(), 3);
    int notices = 0;
    for (const QJsonObject &r : server->Requests())
        notices += r["path"].toString() == "/SV-Firmware-Notice.txt";
    EXPECT_EQ(notices, 1);
}

// "Update Version-List..." while a download runs on the same client: the
// check says why it fetched nothing, and the download goes on to its end.
TEST_F(UpdateWindow, ARefusedFetchLeavesTheRunningDownloadAlone)
{
    TFUpdate &w = make();
    w.show();
    listOne(w, "hold/fw/HB_2.22a.hex");
    w.BDownload->click();
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(downloads() + "HB_2.22a.hex.part"); }, 20000));
    w.BCheckForUpdates->click();
    ASSERT_TRUE(waitUntil([&] { return !w.CheckRunning(); }, 20000));
    EXPECT_TRUE(text(w).contains("ERROR: another transfer is running"));
    EXPECT_TRUE(w.DownloadRunning());
    WriteFile(www() + "/fw/HB_2.22a.hex.release", "");
    ASSERT_TRUE(waitUntil([&] { return !w.DownloadRunning(); }, 20000));
    EXPECT_TRUE(text(w).contains("File: HB_2.22a.hex")) << text(w).join('|').toStdString();
    EXPECT_EQ(read(downloads() + "HB_2.22a.hex"), ":00000001FF\n");
}

// The Replace box is a wait in which the daily check may start: the list
// fetch it starts runs on its own, the download is kept or refused as the
// user answered, and "Download" works again.
TEST_F(UpdateWindow, AListFetchedWhileTheReplaceBoxIsOpenLeavesTheDownloadAlone)
{
    TFUpdate &w = make();
    w.show();
    check(w);
    const QByteArray list = read(downloads() + "SV-Versions.txt");
    ASSERT_FALSE(list.isEmpty());
    WriteFile(www() + "/fw/new.hex", "new");
    struct Case {
        QMessageBox::StandardButton answer;
        QByteArray saved;
        QString line;
    } cases[] = {
        {QMessageBox::No, "old", "Error: not saved: the new.hex in Downloads is kept"},
        {QMessageBox::Yes, "new", "File: new.hex"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        WriteFile(downloads() + "new.hex", "old");
        listOne(w, "fw/new.hex");
        const int listsBefore = listRequests();
        AnsweredBoxes boxes;
        boxes.clicks = {c.answer};
        boxes.whileOpen = [&w] { w.BCheckForUpdatesClick(); };
        boxes.clickWhen = [&w] { return !w.CheckRunning(); };
        w.BDownload->click();
        ASSERT_TRUE(waitUntil([&] { return boxes.answered == 1 && !w.DownloadRunning(); }, 20000));
        ASSERT_EQ(boxes.messages.size(), 1u);
        EXPECT_EQ(boxes.messages[0].text, "new.hex already exists in Downloads. Replace it?");
        EXPECT_EQ(read(downloads() + "new.hex"), c.saved);
        EXPECT_TRUE(text(w).contains(c.line)) << text(w).join('|').toStdString();
        // The list came whole and stays its own.
        EXPECT_EQ(read(downloads() + "SV-Versions.txt"), list);
        EXPECT_EQ(w.Tabs->count(), 3);
        EXPECT_EQ(listRequests(), listsBefore + 1);
        EXPECT_EQ(partFiles(), QStringList());
    }
    // "Download" works again.
    WriteFile(www() + "/fw/next.hex", "next");
    listOne(w, "fw/next.hex");
    download(w);
    EXPECT_EQ(read(downloads() + "next.hex"), "next");
    EXPECT_TRUE(text(w).contains("File: next.hex")) << text(w).join('|').toStdString();
}

// With no update server set, a check says so and what to set, looks up
// nothing and fetches nothing.
TEST_F(UpdateWindow, NoUpdateServerSetSaysSo)
{
    TFUpdate &w = make();
    const QString where = " in section [Update] of " + QDir::toNativeSeparators(platform::OpenSettingsStore()->fileName()) + ".";
    struct Case {
        QString host, listUrl, missing;
    } cases[] = {
        {"", "", "WebHost and VersionListUrl"},
        {"", server->Url("SV-Versions.txt"), "WebHost"},
        {"localhost", "", "VersionListUrl"},
        {"localhost", "SV-Versions.txt", "VersionListUrl"},   // an address with no server in it
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.missing.toStdString());
        setting("WebHost", c.host);
        setting("VersionListUrl", c.listUrl);
        for (bool ticked : {true, false}) {
            w.CBCheckForUpdates->setChecked(ticked);
            check(w);
            EXPECT_EQ(text(w), (QStringList{"No update server is set.", "Set " + c.missing + where}));
        }
    }
    EXPECT_TRUE(server->Requests().empty());
    EXPECT_EQ(lastCheck(), 0.0);
    EXPECT_EQ(w.CheckRequests, 8);
}

} // namespace
