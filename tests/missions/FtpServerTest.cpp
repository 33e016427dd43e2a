// The memory card's FTP server on 127.0.0.1, driven by curl, lftp and
// Python's ftplib, with the simulated WayBoard behind it.
#include "CardFixture.h"
#include "../support/AnsweredBoxes.h"

#include "missions/model/FtpBrowserClient.h"

#include <QElapsedTimer>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QTcpSocket>

namespace {

class FtpServer : public missionstest::CardFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CardFixture::SetUp());
        port = startServer();
        ASSERT_NE(port, 0);
        simCard().AddFile("/LOGS/BIG.BIN", randomBytes(5000, 11));
        simCard().AddFile("/EMPTY.TXT", QByteArray());
    }

    QStringList curl(const QStringList &args, int *exitCode = nullptr)
    {
        return run(CURL_PROGRAM, QStringList{"-s", "-S", "--user", "user:pw", "--max-time", "60"} + args, exitCode);
    }

    // Reads lines from a raw control connection until `done` holds for one.
    static QStringList readLines(QTcpSocket &s, const std::function<bool(const QString &)> &done)
    {
        QStringList lines;
        waitUntil([&] {
            while (s.canReadLine())
                lines << QString::fromLatin1(s.readLine()).trimmed();
            return !lines.isEmpty() && done(lines.last());
        });
        return lines;
    }

    // The last of those lines (empty when none came).
    static QString lastLine(QTcpSocket &s, const std::function<bool(const QString &)> &done)
    {
        const QStringList lines = readLines(s, done);
        return lines.value(lines.size() - 1);
    }

    // Starts a client without waiting for it.
    void startCurl(QProcess &p, const QString &path, const QString &local)
    {
        p.start(CURL_PROGRAM, {"-s", "-S", "--user", "user:pw", "--max-time", "60", url(port, path), "-o", dir.filePath(local)});
    }
    void startFtplib(QProcess &p, const QStringList &actions)
    {
        p.start(PYTHON_PROGRAM, QStringList{FTP_CLIENT_SCRIPT, QString::number(port), "user", "pw"} + actions);
    }
    static bool finished(QProcess &p) { return p.state() == QProcess::NotRunning; }

    // A raw control connection, logged in; its greeting and login lines are read.
    void rawLogin(QTcpSocket &s)
    {
        s.connectToHost(QHostAddress::LocalHost, port);
        readLines(s, [](const QString &l) { return l.startsWith("220"); });
        s.write("USER user\r\nPASS pw\r\n");
        readLines(s, [](const QString &l) { return l.startsWith("230"); });
    }
    // Asks for a passive data port for the next transfer.
    static void rawPasv(QTcpSocket &control, QHostAddress &address, quint16 &dataPort)
    {
        control.write("TYPE I\r\nPASV\r\n");
        const QStringList lines = readLines(control, [](const QString &l) { return l.startsWith("227") || l.startsWith("5"); });
        ASSERT_TRUE(missions::ParsePassiveReply(lines.value(lines.size() - 1), address, dataPort)) << lines.join('\n').toStdString();
    }
    // Opens a passive data connection for the next transfer.
    void rawPassive(QTcpSocket &control, QTcpSocket &data)
    {
        QHostAddress address;
        quint16 dataPort = 0;
        ASSERT_NO_FATAL_FAILURE(rawPasv(control, address, dataPort));
        data.connectToHost(address, dataPort);
        ASSERT_TRUE(data.waitForConnected(10000));
    }
    // An address of this machine other than the loopback one (none: null).
    static QHostAddress ownAddress()
    {
        for (const QHostAddress &a : QNetworkInterface::allAddresses())
            if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
                return a;
        return QHostAddress();
    }
    std::size_t requestsOf(int sub) const
    {
        return std::size_t(std::count_if(sim->Card.Requests.begin(), sim->Card.Requests.end(),
                                         [sub](const QByteArray &r) { return std::uint8_t(r[0]) == sub; }));
    }

    quint16 port = 0;
};

TEST_F(FtpServer, CurlListsFoldersAndMovesFilesByteExact)
{
    // Listings of the root and of a sub-folder: the long form with one date for all lines.
    const struct {
        QString path;
        QStringList lines;
    } listings[] = {
        {"/", {"dr-xr-xr-x   1 skyvane     user        0 * LOGS", "-r-xr-xr-x   1 skyvane     user        0 * EMPTY.TXT",
               "-r-xr-xr-x   1 skyvane     user        32 * README.TXT"}},
        {"/LOGS/", {"-r-xr-xr-x   1 skyvane     user        5000 * BIG.BIN"}},
    };
    for (const auto &l : listings) {
        int code = -1;
        const QStringList out = curl({url(port, l.path)}, &code);
        EXPECT_EQ(code, 0) << l.path.toStdString();
        for (const QString &want : l.lines) {
            const QRegularExpression re("^" + QRegularExpression::escape(want).replace("\\*", "[A-Z][a-z]{2} \\d\\d \\d\\d:\\d\\d") + "$");
            EXPECT_TRUE(out.indexOf(re) >= 0) << want.toStdString() << "\n" << out.join('\n').toStdString();
        }
    }

    // Every kind of data connection: EPSV, PASV, EPRT, PORT.
    for (const QStringList &mode : {QStringList{}, QStringList{"--disable-epsv"}, QStringList{"-P", "127.0.0.1"},
                                    QStringList{"-P", "127.0.0.1", "--disable-eprt"}}) {
        int code = -1;
        const QStringList out = curl(mode + QStringList{url(port, "/WPL/")}, &code);
        EXPECT_EQ(code, 0) << mode.join(' ').toStdString();
        EXPECT_TRUE(out.value(0).endsWith(" MISSION1.WPL")) << mode.join(' ').toStdString() << out.join('\n').toStdString();
    }

    // Downloads: small, several blocks from a sub-folder, empty.
    for (const QString path : {"/README.TXT", "/LOGS/BIG.BIN", "/EMPTY.TXT"}) {
        int code = -1;
        curl({url(port, path), "-o", dir.filePath("down")}, &code);
        EXPECT_EQ(code, 0) << path.toStdString();
        EXPECT_EQ(localFile("down"), simCard().Files[path.toLatin1()]) << path.toStdString();
    }

    // Upload into the root (after the PWD curl sends at login).
    const QByteArray up = randomBytes(3000, 5);
    writeLocal("up.bin", up);
    int code = -1;
    curl({"-T", dir.filePath("up.bin"), url(port, "/UP.BIN")}, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(simCard().Files["/UP.BIN"], up);
}

// After a failed speed switch the port's custom speed is 57600: a name with
// ".GPX" in capitals is read dictionary-compressed, any other plainly.
TEST_F(FtpServer, GpxTracksComeCompressedAtDefaultSpeed)
{
    link->ComPort1.SetCustomBaudRate(missions::MemoryCard::kDefaultSpeed);
    simCard().AddFile("/LOGS/small.gpx", simCard().Files["/LOGS/FLIGHT01.GPX"]);
    const struct {
        QString path;
        int level;
    } cases[] = {{"/LOGS/FLIGHT01.GPX", 2}, {"/LOGS/small.gpx", 0}};
    for (const auto &c : cases) {
        int code = -1;
        curl({url(port, c.path), "-o", dir.filePath("track")}, &code);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(localFile("track"), simCard().Files["/LOGS/FLIGHT01.GPX"]) << c.path.toStdString();
        // The download's open is the last (the SIZE before it opens plainly).
        const auto open = std::find_if(simCard().Requests.rbegin(), simCard().Requests.rend(),
                                       [](const QByteArray &r) { return r[0] == char(missions::OpenRead); });
        ASSERT_NE(open, simCard().Requests.rend());
        EXPECT_EQ(int((*open)[1]), c.level) << c.path.toStdString();
    }
    EXPECT_EQ(card().FtpDictionary.WordCount, simCard().Words.size());
}

// The board has one answer area, one current folder and one open file: two
// clients downloading from different folders at once both get their files.
TEST_F(FtpServer, TwoCurlDownloadsAtOnceAreByteExact)
{
    simCard().AddFile("/LOGS/ONE.BIN", randomBytes(60000, 21));
    simCard().AddFile("/WPL/TWO.BIN", randomBytes(45000, 22));
    QProcess a, b;
    startCurl(a, "/LOGS/ONE.BIN", "one");
    startCurl(b, "/WPL/TWO.BIN", "two");
    ASSERT_TRUE(waitUntil([&] { return finished(a) && finished(b); }, 120000));
    EXPECT_EQ(a.exitCode(), 0) << a.readAllStandardError().toStdString();
    EXPECT_EQ(b.exitCode(), 0) << b.readAllStandardError().toStdString();
    EXPECT_EQ(localFile("one"), simCard().Files["/LOGS/ONE.BIN"]);
    EXPECT_EQ(localFile("two"), simCard().Files["/WPL/TWO.BIN"]);
}

// A client that goes while its block request is out: the late answer to that
// request lands nowhere, and the next client's download is intact.
TEST_F(FtpServer, ClientGoneMidRequestLeavesTheNextTransferIntact)
{
    simCard().AddFile("/LOGS/ONE.BIN", randomBytes(20000, 23));
    simCard().HeldRequests = {missions::ReadBlock};
    QTcpSocket control;
    control.connectToHost(QHostAddress::LocalHost, port);
    readLines(control, [](const QString &l) { return l.startsWith("220"); });
    control.write("USER user\r\nPASS pw\r\nTYPE I\r\nPASV\r\n");
    const QStringList lines = readLines(control, [](const QString &l) { return l.startsWith("227") || l.startsWith("5"); });
    QHostAddress address;
    quint16 dataPort = 0;
    ASSERT_TRUE(missions::ParsePassiveReply(lines.value(lines.size() - 1), address, dataPort)) << lines.join('\n').toStdString();
    QTcpSocket data;
    data.connectToHost(address, dataPort);
    control.write("RETR /LOGS/ONE.BIN\r\n");
    ASSERT_TRUE(waitUntil([&] { return simCard().HeldCount() == 1; }));
    data.abort();
    control.abort();

    simCard().HeldRequests.clear();
    QProcess next;
    startCurl(next, "/LOGS/ONE.BIN", "next");
    // The next client's first request waits behind the one still out, and
    // the held answer comes only then. On a busy machine curl may start
    // after that request's time-out: then the answer is never sent.
    ASSERT_TRUE(waitUntil([&] { return card().Queue.WaitingTurns() > 0 || card().Queue.Idle() || finished(next); }, 30000));
    if (card().Queue.WaitingTurns() > 0)
        simCard().SendHeld();
    ASSERT_TRUE(waitUntil([&] { return finished(next); }, 60000));
    EXPECT_EQ(next.exitCode(), 0) << next.readAllStandardError().toStdString();
    EXPECT_EQ(localFile("next"), simCard().Files["/LOGS/ONE.BIN"]);
}

// With a silent board every client's request ends with its own error, one
// after the other: the second only after the first one's time-out.
TEST_F(FtpServer, SilentBoardEndsEachClientsRequestInTurn)
{
    simCard().SilentRequests = {missions::FirstEntry, missions::OpenRead};
    QProcess a, b;
    startFtplib(a, {"list"});
    startFtplib(b, {"retr:README.TXT:" + dir.filePath("none")});
    ASSERT_TRUE(waitUntil([&] { return finished(a) && finished(b); }, 60000));
    const QString aOut = QString::fromLatin1(a.readAllStandardOutput());
    const QString bOut = QString::fromLatin1(b.readAllStandardOutput());
    EXPECT_TRUE(aOut.contains("ERR 425 Requested file action not taken. (TIMEOUT)")) << aOut.toStdString();
    EXPECT_TRUE(bOut.contains("ERR 501 Cannot RETR. !  File not found !")) << bOut.toStdString();
    // The second request reaches the board only after the first one's time-out
    // (coarse timers may fire up to 5 % early). Measured where the board hears
    // them: when the clients' processes end depends on how busy the machine is.
    auto heard = [&](int sub) {
        for (std::size_t i = 0; i < simCard().Requests.size(); ++i)
            if (std::uint8_t(simCard().Requests[i][0]) == sub)
                return simCard().RequestTimesMs[i];
        return qint64(-1);
    };
    ASSERT_TRUE(heard(missions::FirstEntry) >= 0 && heard(missions::OpenRead) >= 0);
    EXPECT_GE(std::abs(heard(missions::OpenRead) - heard(missions::FirstEntry)), 4 * missionstest::kTestTickMs * 95 / 100);
    auto count = [&](int sub) {
        return std::count_if(simCard().Requests.begin(), simCard().Requests.end(),
                             [sub](const QByteArray &r) { return std::uint8_t(r[0]) == sub; });
    };
    EXPECT_EQ(count(missions::FirstEntry), 1);
    EXPECT_EQ(count(missions::OpenRead), 1);
}

TEST_F(FtpServer, LftpListsGetsAndPuts)
{
    const QByteArray up = randomBytes(700, 9);
    writeLocal("LFTP.BIN", up);
    const QString script = QStringLiteral("set cmd:fail-exit yes; set net:max-retries 1; set ftp:passive-mode on; "
                                          "open -u user,pw -p %1 127.0.0.1; cls -1; get README.TXT -o %2; lcd %3; put LFTP.BIN; "
                                          "cd LOGS; cls -1")
                               .arg(port)
                               .arg(dir.filePath("lftp-readme"), dir.path());
    int code = -1;
    const QStringList out = run(LFTP_PROGRAM, {"-c", script}, &code);
    EXPECT_EQ(code, 0) << out.join('\n').toStdString();
    EXPECT_TRUE(out.contains("README.TXT") && !out.filter(QRegularExpression("^LOGS/?$")).isEmpty() && out.contains("BIG.BIN"))
        << out.join('\n').toStdString();
    EXPECT_EQ(localFile("lftp-readme"), simCard().Files["/README.TXT"]);
    EXPECT_EQ(simCard().Files["/LFTP.BIN"], up);
}

TEST_F(FtpServer, FtplibAnswers)
{
    writeLocal("small", "hello card");
    const struct {
        QStringList actions;
        QStringList expected;   // in order, among the output lines
    } sessions[] = {
        {{"cmd:XPWD", "cmd:SIZE NOPE.TXT", "cmd:SIZE /LOGS/BIG.BIN", "cmd:MDTM README.TXT", "cwd:LOGS", "cmd:PWD", "cmd:CDUP", "cmd:XMKD NEWDIR",
          "cmd:RMD NEWDIR", "cmd:DELE NOPE.TXT"},
         {"OK 257 \"/\" is current directory", "ERR 550 File not found.", "OK 213 5000", "ERR 500 MDTM command not understood.",
          "OK 250 CWD command successful.LOGS", "OK 257 \"/LOGS\" is current directory", "OK 250 CDUP command successful.",
          "OK 250 MKD command successful.", "OK 250 RMD command successful.",
          "ERR 550 DELE command not successful. File not found or access denied."}},
        // Uploads: only into the root, only 8.3 names; a missing file is not sent.
        {{"cmd:PWD", "stor:ABCDEFGH.TXT:" + dir.filePath("small"), "stor:ABCDEFGHI.TXT:" + dir.filePath("small"), "cwd:LOGS",
          "cmd:PWD", "stor:X.TXT:" + dir.filePath("small"), "retr:NONE.TXT:" + dir.filePath("none")},
         {"OK 226 File received ok", "ERR 553 Illegal file name. Only FAT16 compatible file name allowed (8.3).",
          "ERR 550 Write access only allowed in root directory!", "ERR 501 Cannot RETR. !  File not found !"}},
        // A third client is one too many.
        {{"clients:2"}, {"C1 220 Skyvane Virtual FTP Server ready", "C2 ERR 421 Too many users connected."}},
    };
    for (const auto &s : sessions) {
        const QStringList out = ftplib(port, s.actions);
        qsizetype at = 0;
        for (const QString &want : s.expected) {
            const qsizetype found = out.indexOf(want, at);
            EXPECT_GE(found, 0) << want.toStdString() << "\n" << out.join('\n').toStdString();
            at = found < 0 ? at : found + 1;
        }
    }
    EXPECT_EQ(simCard().Files["/ABCDEFGH.TXT"], "hello card");
    EXPECT_FALSE(simCard().Files.count("/LOGS/X.TXT"));
}

// The board's request buffers hold a name of 49 bytes and a path of 197: a
// longer one is refused before anything goes to the board, and no answer of
// an earlier request stands in for its own.
TEST_F(FtpServer, NamesBeyondTheBoardsLimitsNeverReachIt)
{
    const QString deep = "/D1234567/D2234567/D3234567/D4234567/D5234567";   // 45 bytes
    QString folders;
    for (int i = 0; i < 21; ++i)
        folders += "/SSSSSSSS";   // 189 bytes
    const QString path197 = folders + "/ABC.TXT", path198 = folders + "/ABCD.TXT";
    simCard().AddFile((deep + "/A.B").toLatin1(), "49");
    simCard().AddFile((deep + "/AB.C").toLatin1(), "50");
    simCard().AddFile((deep + "/ABC/IN49.TXT").toLatin1(), "x");
    simCard().AddFile((deep + "/ABCDEFGHIJK/IN57.TXT").toLatin1(), "x");
    simCard().Folders.insert((deep + "/OLD").toLatin1());
    simCard().Folders.insert((deep + "/OLDE").toLatin1());
    simCard().AddFile(path197.toLatin1(), randomBytes(1970, 51));
    simCard().AddFile(path198.toLatin1(), randomBytes(1980, 52));
    const QString name = "ERR 553 Requested action not taken. Name longer than 49 bytes.";
    const QString path = "ERR 553 Requested action not taken. Path longer than 197 bytes.";
    const struct {
        QString action;
        QString answer;
    } cases[] = {
        {"cmd:SIZE " + path197, "OK 213 1970"},
        {"cmd:SIZE " + path198, path},
        {"retr:" + path197 + ":" + dir.filePath("down197"), "OK 226 File sent ok"},
        {"retr:" + path198 + ":" + dir.filePath("down198"), path},
        {"cmd:DELE " + deep + "/A.B", "OK 250 DELE command successful."},
        {"cmd:DELE " + deep + "/AB.C", name},
        {"cmd:MKD " + deep + "/NEW", "OK 250 MKD command successful."},
        {"cmd:XMKD " + deep + "/NEWD", name},
        {"cmd:RMD " + deep + "/OLD", "OK 250 RMD command successful."},
        {"cmd:RMD " + deep + "/OLDE", name},
        {"list:" + deep + "/ABC", "OK 226 File sent ok"},
        {"list:" + deep + "/ABCDEFGHIJK", name},
        {"cmd:CWD " + deep + "/ABC", "OK 250 CWD command successful." + deep + "/ABC"},
        {"cmd:CWD " + deep + "/ABCDEFGHIJK", name},
        {"cmd:PWD", "OK 257 \"" + deep + "/ABC\" is current directory"},
    };
    QStringList actions;
    for (const auto &c : cases)
        actions << c.action;
    const QStringList out = ftplib(port, actions);
    qsizetype at = 0;
    for (const auto &c : cases) {
        const qsizetype found = out.indexOf(c.answer, at);
        EXPECT_GE(found, 0) << c.action.toStdString() << " -> " << c.answer.toStdString() << "\n" << out.join('\n').toStdString();
        at = found < 0 ? at : found + 1;
    }
    EXPECT_EQ(out.filter(QRegularExpression("^L -.* IN49.TXT$")).size(), 1) << out.join('\n').toStdString();
    EXPECT_TRUE(out.filter("IN57.TXT").isEmpty()) << out.join('\n').toStdString();
    EXPECT_EQ(localFile("down197"), simCard().Files[path197.toLatin1()]);

    // On the card: what was at the limits was done, nothing beyond them.
    EXPECT_FALSE(simCard().Files.count((deep + "/A.B").toLatin1()));
    EXPECT_TRUE(simCard().Files.count((deep + "/AB.C").toLatin1()));
    EXPECT_TRUE(simCard().Folders.count((deep + "/NEW").toLatin1()));
    EXPECT_FALSE(simCard().Folders.count((deep + "/NEWD").toLatin1()));
    EXPECT_FALSE(simCard().Folders.count((deep + "/OLD").toLatin1()));
    EXPECT_TRUE(simCard().Folders.count((deep + "/OLDE").toLatin1()));
    for (QString refused : {path198, deep + "/AB.C", deep + "/NEWD", deep + "/OLDE", deep + "/ABCDEFGHIJK"}) {
        for (const QString &form : {refused, refused.replace('/', '\\')}) {
            const QByteArray bytes = form.toLatin1();
            EXPECT_TRUE(std::none_of(simCard().Requests.begin(), simCard().Requests.end(),
                                     [&](const QByteArray &r) { return r.contains(bytes); }))
                << form.toStdString();
        }
    }
}

// The board has one current folder for both clients: a client whose folder
// is too long to name in one request still works in its own folder after
// the other client moved the board.
TEST_F(FtpServer, DeepFolderStaysTheClientsOwnBesideAnotherClient)
{
    const QByteArray deep = "/D1234567/D2234567/D3234567/D4234567/D5234567/ABCDEFGHIJK";   // 57 bytes
    simCard().AddFile(deep + "/X.TXT", "deep");
    simCard().AddFile("/X.TXT", "root");
    QTcpSocket a, b;
    rawLogin(a);
    rawLogin(b);
    for (const QByteArray &part : deep.mid(1).split('/')) {
        a.write("CWD " + part + "\r\n");
        EXPECT_TRUE(readLines(a, [](const QString &) { return true; }).value(0).startsWith("250 ")) << part.toStdString();
    }
    b.write("CWD /\r\n");
    EXPECT_TRUE(readLines(b, [](const QString &) { return true; }).value(0).startsWith("250 "));
    a.write("DELE X.TXT\r\n");
    EXPECT_EQ(readLines(a, [](const QString &) { return true; }).value(0), "250 DELE command successful.");
    EXPECT_FALSE(simCard().Files.count(deep + "/X.TXT"));
    EXPECT_EQ(simCard().Files["/X.TXT"], "root");
    a.write("PWD\r\n");
    EXPECT_EQ(readLines(a, [](const QString &) { return true; }).value(0), "257 \"" + deep + "\" is current directory");
}

// LIST and NLST of a folder list that folder, or refuse it; NLST answers
// one name a line, as ftplib's nlst(), curl's --list-only and lftp's nlist read it.
TEST_F(FtpServer, ListingsOfAFolderAndNamesOnly)
{
    const QStringList out = ftplib(port, {"list:/LOGS", "list:-la LOGS", "list:/NOPE", "list", "nlst", "nlst:/LOGS", "cmd:PWD"});
    const QStringList lines = out.filter(QRegularExpression("^L "));
    const QStringList logs = {"BIG.BIN", "FLIGHT01.GPX"};
    for (int i : {0, 1, 2, 3})
        EXPECT_TRUE(lines.value(i).endsWith(" " + logs[i % 2])) << out.join('\n').toStdString();
    EXPECT_TRUE(out.contains("ERR 550 Directory not found or access not allowed.")) << out.join('\n').toStdString();
    // The plain listing after them is the client's own folder.
    EXPECT_TRUE(lines.value(4).endsWith(" LOGS") && lines.filter(" README.TXT").size() == 1) << out.join('\n').toStdString();
    const QStringList names = out.filter(QRegularExpression("^N "));
    EXPECT_EQ(names, QStringList({"N LOGS", "N WPL", "N EMPTY.TXT", "N README.TXT", "N BIG.BIN", "N FLIGHT01.GPX"}))
        << out.join('\n').toStdString();
    EXPECT_TRUE(out.contains("OK 257 \"/\" is current directory"));

    auto trimmed = [](QStringList lines) {
        for (QString &l : lines)
            l = l.trimmed();
        return lines;
    };
    int code = -1;
    EXPECT_EQ(trimmed(curl({"--list-only", url(port, "/LOGS/")}, &code)), logs);
    EXPECT_EQ(code, 0);
    const QString script = QStringLiteral("set cmd:fail-exit yes; set net:max-retries 1; open -u user,pw -p %1 127.0.0.1; nlist WPL").arg(port);
    EXPECT_EQ(trimmed(run(LFTP_PROGRAM, {"-c", script}, &code)), QStringList{"MISSION1.WPL"});
    EXPECT_EQ(code, 0);
}

// A stranger on a client's passive port is turned away, and the port keeps
// waiting for the client's own data connection.
TEST_F(FtpServer, StrangerOnThePassivePortIsTurnedAway)
{
    QTcpSocket control;
    rawLogin(control);
    QHostAddress address;
    quint16 dataPort = 0;
    ASSERT_NO_FATAL_FAILURE(rawPasv(control, address, dataPort));
    QTcpSocket stranger;
    ASSERT_TRUE(stranger.bind(QHostAddress("127.0.0.2"), 0));
    stranger.connectToHost(address, dataPort);
    EXPECT_TRUE(waitUntil([&] { return stranger.state() == QAbstractSocket::ConnectedState; }));
    EXPECT_TRUE(waitUntil([&] { return stranger.state() == QAbstractSocket::UnconnectedState; }));

    QTcpSocket data;
    data.connectToHost(address, dataPort);
    ASSERT_TRUE(waitUntil([&] { return data.state() == QAbstractSocket::ConnectedState; }));
    control.write("RETR README.TXT\r\n");
    QByteArray received;
    EXPECT_TRUE(waitUntil([&] {
        received += data.readAll();
        return data.state() == QAbstractSocket::UnconnectedState;
    }, 20000));
    EXPECT_EQ(received, simCard().Files["/README.TXT"]);
    EXPECT_EQ(lastLine(control, [](const QString &l) { return !l.startsWith("1"); }), "226 File sent ok");
}

// A connection has the login time-out to log in, however busy it keeps
// itself; failed logins from one address wait longer each time, also on a
// new connection.
TEST_F(FtpServer, LoginTimeOutAndGrowingDelays)
{
    server->FtpServer1.LoginTimeoutMs = 800;
    QTcpSocket greedy[2];
    for (QTcpSocket &s : greedy) {
        s.connectToHost(QHostAddress::LocalHost, port);
        readLines(s, [](const QString &l) { return l.startsWith("220"); });
    }
    QStringList heard[2];
    QElapsedTimer sinceNoop;
    sinceNoop.start();
    EXPECT_TRUE(waitUntil([&] {
        const bool noop = sinceNoop.elapsed() > 100;
        if (noop)
            sinceNoop.restart();
        bool closed = true;
        for (int i : {0, 1}) {
            if (noop && greedy[i].state() == QAbstractSocket::ConnectedState)
                greedy[i].write(i == 0 ? "NOOP\r\n" : "USER a\r\n");
            while (greedy[i].canReadLine())
                heard[i] << QString::fromLatin1(greedy[i].readLine()).trimmed();
            closed = closed && greedy[i].state() == QAbstractSocket::UnconnectedState;
        }
        return closed;
    }, 20000));
    for (const QStringList &lines : heard)
        EXPECT_EQ(lines.value(lines.size() - 1), "421 Login time-out.") << lines.join('\n').toStdString();
    // A logged-in client is not hurried: it outlives a later connection's time-out.
    QTcpSocket member, late;
    rawLogin(member);
    late.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_EQ(lastLine(late, [](const QString &l) { return l.startsWith("421"); }), "421 Login time-out.");
    member.write("NOOP\r\n");
    EXPECT_EQ(lastLine(member, [](const QString &l) { return l.startsWith("200"); }), "200 OK");
    member.abort();

    server->FtpServer1.LoginTimeoutMs = 60000;
    server->FtpServer1.LoginFailDelayMs = 150;
    server->FtpPassword = "right";
    auto failure = [&](QTcpSocket &s) {
        QElapsedTimer t;
        t.start();
        s.write("USER a\r\nPASS wrong\r\n");
        EXPECT_EQ(lastLine(s, [](const QString &l) { return l.startsWith("530"); }), "530 Login incorrect.");
        return t.elapsed();
    };
    QTcpSocket first, second;
    first.connectToHost(QHostAddress::LocalHost, port);
    readLines(first, [](const QString &l) { return l.startsWith("220"); });
    qint64 delays[4] = {};
    for (int i : {0, 1, 2})
        delays[i] = failure(first);
    EXPECT_TRUE(waitUntil([&] { return first.state() == QAbstractSocket::UnconnectedState; }));
    second.connectToHost(QHostAddress::LocalHost, port);
    readLines(second, [](const QString &l) { return l.startsWith("220"); });
    delays[3] = failure(second);
    // Timers may fire a little early.
    for (int i : {1, 2, 3})
        EXPECT_GE(delays[i], (150 << i) * 95 / 100) << "failure " << i + 1;
}

TEST_F(FtpServer, BoardFailuresAnswerTheListing)
{
    const struct {
        std::function<void(sim::SimMemoryCard &)> set;
        QString answer;
    } cases[] = {
        {[](sim::SimMemoryCard &c) { c.NoCard = true; }, "ERR 450 Requested file action not taken. (NO SDCARD)"},
        {[](sim::SimMemoryCard &c) { c.MotorsRunning = true; }, "ERR 451 Requested action aborted. (MOTOR RUNNING!)"},
        {[](sim::SimMemoryCard &c) { c.SilentRequests = {missions::NextEntry}; }, "ERR 426 Communication error. (TIMEOUT)"},
        {[](sim::SimMemoryCard &c) { c.Clear(); }, "ERR 425 Requested file action not taken. (TIMEOUT)"},
    };
    for (const auto &c : cases) {
        simCard().NoCard = simCard().MotorsRunning = false;
        simCard().SilentRequests.clear();
        c.set(simCard());
        const QStringList out = ftplib(port, {"list", "cmd:NOOP"});
        EXPECT_TRUE(out.contains(c.answer)) << c.answer.toStdString() << "\n" << out.join('\n').toStdString();
        EXPECT_TRUE(out.contains("OK 200 OK")) << "the session goes on after " << c.answer.toStdString();
    }
}

// Motors started in the middle of a listing: the board's error answers count
// as time-outs, so the listing ends instead of asking for ever.
TEST_F(FtpServer, ErrorAnswersInTheMiddleOfAListingEndIt)
{
    sim->OnFrame = [this](const sim::SimFrame &f) {
        if (f.letter != 'f' || f.payload.isEmpty() || std::uint8_t(f.payload[0]) != missions::NextEntry)
            return false;
        sim->Send('F', sim->Way.address, missionstest::bytes({0xFF, missions::kMotorsRunning}));
        return true;
    };
    const QStringList out = ftplib(port, {"list", "cmd:NOOP"});
    EXPECT_TRUE(out.contains("ERR 426 Communication error. (TIMEOUT)")) << out.join('\n').toStdString();
    EXPECT_TRUE(out.contains("OK 200 OK"));
}

TEST_F(FtpServer, LoginIsCheckedBeforeAnyCommand)
{
    server->FtpUserName = "pilot";
    server->FtpPassword = "s3cret-pw";
    card().DebugLevel = 2;
    EXPECT_EQ(ftplib(port, {}, "pilot", "wrong").value(0), "ERR 530 Login incorrect.");
    EXPECT_EQ(ftplib(port, {}, "Pilot", "s3cret-pw").value(0), "ERR 530 Login incorrect.");
    EXPECT_EQ(ftplib(port, {"cmd:NOOP"}, "pilot", "s3cret-pw").value(0), "OK 230 User pilot logged in.");
    int code = -1;
    run(CURL_PROGRAM, {"-s", "--user", "pilot:nope", url(port)}, &code);
    EXPECT_EQ(code, 67);   // login denied
    // Every login, refused or not, puts the board into the card's root.
    EXPECT_GE(std::count(simCard().Requests.begin(), simCard().Requests.end(), missionstest::bytes({4, '\\', 0})), 4);

    // Before a login no command reaches the board.
    QTcpSocket raw;
    raw.connectToHost(QHostAddress::LocalHost, port);
    readLines(raw, [](const QString &l) { return l.startsWith("220"); });
    const std::size_t before = simCard().Requests.size();
    raw.write("DELE README.TXT\r\nCWD LOGS\r\n");
    const QStringList lines = readLines(raw, [n = 0](const QString &l) mutable { return l.startsWith("530") && ++n == 2; });
    EXPECT_EQ(lines.value(0), "530 Please login with USER and PASS.");
    EXPECT_EQ(simCard().Requests.size(), before);
    EXPECT_TRUE(simCard().Files.count("/README.TXT"));
    // The password shows nowhere in the information lines.
    EXPECT_TRUE(info.filter("s3cret").isEmpty()) << info.join('\n').toStdString();
    EXPECT_FALSE(info.filter("-> 127.0.0.1 PASS").isEmpty());
}

TEST_F(FtpServer, OtherPeersRefusedWhileLocalOnly)
{
    const QHostAddress own = ownAddress();
    if (own.isNull())
        GTEST_SKIP() << "no address besides the loopback one";
    // Listening on every address, the peer check alone keeps others out.
    server->StopServer();
    server->FtpServer1.Address = QHostAddress::AnyIPv4;
    ASSERT_TRUE(server->FtpServer1.Start());
    QTcpSocket raw;
    raw.connectToHost(own, server->FtpServer1.ListeningPort());
    EXPECT_EQ(readLines(raw, [](const QString &) { return true; }).value(0),
              "421 not localhost (127.0.0.1) - Connection not allowed -");
    EXPECT_TRUE(waitUntil([&] { return raw.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(info.contains("<- Connection refused - only local connections (127.0.0.1) allowed"));
    // Unticked, the same peer gets in.
    server->LocalConnectionsOnly = false;
    QTcpSocket again;
    again.connectToHost(own, server->FtpServer1.ListeningPort());
    EXPECT_EQ(readLines(again, [](const QString &) { return true; }).value(0), "220 Skyvane Virtual FTP Server ready");
}

// Uploads land only in the card's root, whatever path the client names and
// wherever it stands; nothing of a refused upload reaches the board. Every
// session starts in the root, wherever an earlier one left the board, and
// the rule judges the session's own folder.
TEST_F(FtpServer, UploadsReachOnlyTheRoot)
{
    writeLocal("small", "hello card");
    const QString local = ":" + dir.filePath("small");
    const struct {
        QStringList actions;
        QString answer;
    } cases[] = {
        {{"cmd:PWD", "cwd:LOGS", "stor:X.TXT" + local}, "ERR 550 Write access only allowed in root directory!"},
        {{"cmd:PWD", "stor:/LOGS/Y.TXT" + local}, "ERR 553 Illegal file name. Only FAT16 compatible file name allowed (8.3)."},
        {{"cmd:PWD", "stor:\\LOGS\\Z.TXT" + local}, "ERR 553 Illegal file name. Only FAT16 compatible file name allowed (8.3)."},
        {{"cmd:PWD", "stor:../A.TXT" + local}, "ERR 553 Illegal file name. Only FAT16 compatible file name allowed (8.3)."},
        {{"cmd:PWD", "stor:/B.TXT" + local}, "OK 226 File received ok"},
        {{"cwd:WPL"}, "OK 250 CWD command successful.WPL"},
        {{"stor:C.TXT" + local}, "OK 226 File received ok"},
        {{"cwd:LOGS", "stor:D.TXT" + local}, "ERR 550 Write access only allowed in root directory!"},
    };
    for (const auto &c : cases) {
        const QStringList out = ftplib(port, c.actions);
        EXPECT_TRUE(out.contains(c.answer)) << c.answer.toStdString() << "\n" << out.join('\n').toStdString();
    }
    for (const char *path : {"/LOGS/X.TXT", "/LOGS/Y.TXT", "/LOGS/Z.TXT", "/A.TXT", "/LOGS/D.TXT", "/D.TXT"})
        EXPECT_FALSE(simCard().Files.count(path)) << path;
    EXPECT_EQ(simCard().Files["/B.TXT"], "hello card");
    EXPECT_EQ(simCard().Files["/C.TXT"], "hello card");
    EXPECT_EQ(requestsOf(missions::OpenWrite), 2u);
}

// Every block waits for the board's answer: a missing one ends the upload
// with 426, an error answer with 451, the partial file closed, never "226".
TEST_F(FtpServer, UploadEndsInErrorWhenTheBoardDoesNotConfirmABlock)
{
    const QByteArray up = randomBytes(3000, 7);
    writeLocal("up.bin", up);
    const struct {
        std::function<void()> set;
        QString answer;
    } cases[] = {
        {[this] { simCard().SilentRequests = {missions::WriteBlock}; }, "ERR 426 Connection closed; the board did not confirm a block"},
        {[this] {
             int blocks = 0;
             sim->OnFrame = [this, blocks](const sim::SimFrame &f) mutable {
                 if (f.letter != 'f' || f.payload.isEmpty() || std::uint8_t(f.payload[0]) != missions::WriteBlock || ++blocks < 3)
                     return false;
                 sim->Send('F', sim->Way.address, missionstest::bytes({0xFF, missions::kMotorsRunning}));
                 return true;
             };
         },
         "ERR 451 Requested action aborted. Block refused by the board (error 2), 512 bytes on the card."},
    };
    for (const auto &c : cases) {
        simCard().SilentRequests.clear();
        sim->OnFrame = nullptr;
        c.set();
        const std::size_t closes = requestsOf(missions::CloseFile);
        const QStringList out = ftplib(port, {"cmd:PWD", "stor:UP.BIN:" + dir.filePath("up.bin"), "cmd:NOOP"});
        EXPECT_FALSE(out.filter(QRegularExpression("^" + QRegularExpression::escape(c.answer))).isEmpty())
            << c.answer.toStdString() << "\n" << out.join('\n').toStdString();
        EXPECT_TRUE(out.filter("226").isEmpty()) << out.join('\n').toStdString();
        EXPECT_TRUE(out.contains("OK 200 OK"));
        EXPECT_TRUE(waitUntil([&] { return requestsOf(missions::CloseFile) > closes; }));
    }
    // curl reports the failure too.
    simCard().SilentRequests = {missions::WriteBlock};
    sim->OnFrame = nullptr;
    int code = -1;
    curl({"-T", dir.filePath("up.bin"), url(port, "/UP2.BIN")}, &code);
    EXPECT_NE(code, 0);
}

// Command lines: an over-long line is one "500" however it arrives and its
// tail never runs; a CR or NUL inside a line is refused and never echoed.
TEST_F(FtpServer, ControlLinesAreTakenWholeAndRepliesCarryNoInjectedLines)
{
    const QByteArray longLine = "NOOP " + QByteArray(1067, 'A') + "MKD EVIL\r\n";
    for (int piece : {int(longLine.size()), 64, 1}) {
        SCOPED_TRACE(piece);
        QTcpSocket raw;
        rawLogin(raw);
        for (qsizetype at = 0; at < longLine.size(); at += piece) {
            raw.write(longLine.mid(at, piece));
            raw.flush();
            if (piece < longLine.size() && at % 1024 == 0) {
                ASSERT_TRUE(waitForQueuedCalls());   // the server reads what came so far
            }
        }
        raw.write("NOOP\r\n");
        const QStringList lines = readLines(raw, [](const QString &l) { return l.startsWith("200"); });
        EXPECT_EQ(lines, QStringList({"500 Command line too long.", "200 OK"}));
    }
    EXPECT_EQ(requestsOf(missions::MakeFolder), 0u);

    QTcpSocket raw;
    rawLogin(raw);
    raw.write(QByteArray("USER a\rINJECTED\r\n") + QByteArray("CWD a\0b\r\n", 9) + "STAT\r\nNOOP\r\n");
    QByteArray replies;
    ASSERT_TRUE(waitUntil([&] {
        replies += raw.readAll();
        return replies.contains("200 OK\r\n");
    }));
    EXPECT_TRUE(replies.startsWith("500 Command line holds a CR or NUL.\r\n500 Command line holds a CR or NUL.\r\n")) << replies.toStdString();
    EXPECT_FALSE(replies.contains("INJECTED"));
    EXPECT_FALSE(replies.contains('\0'));
    EXPECT_EQ(replies.count('\r'), replies.count("\r\n"));
    EXPECT_EQ(replies.count('\n'), replies.count("\r\n"));
}

// Idle control connections are closed after the time-out, so they cannot
// hold the two places; three failed logins close the connection.
TEST_F(FtpServer, IdleAndGreedyClientsAreClosed)
{
    server->FtpServer1.IdleTimeoutMs = 600;
    server->FtpServer1.LoginFailDelayMs = 50;
    QTcpSocket idle[2];
    for (QTcpSocket &s : idle) {
        s.connectToHost(QHostAddress::LocalHost, port);
        readLines(s, [](const QString &l) { return l.startsWith("220"); });
    }
    for (QTcpSocket &s : idle) {
        EXPECT_EQ(readLines(s, [](const QString &l) { return l.startsWith("421"); }).value(0), "421 Timeout.");
        EXPECT_TRUE(waitUntil([&] { return s.state() == QAbstractSocket::UnconnectedState; }));
    }
    EXPECT_EQ(ftplib(port, {"cmd:NOOP"}).value(1), "OK 200 OK");

    server->FtpPassword = "right";
    QTcpSocket greedy;
    greedy.connectToHost(QHostAddress::LocalHost, port);
    readLines(greedy, [](const QString &l) { return l.startsWith("220"); });
    greedy.write("USER a\r\nPASS w1\r\nUSER a\r\nPASS w2\r\nUSER a\r\nPASS w3\r\nUSER a\r\nPASS right\r\n");
    const QStringList lines = readLines(greedy, [n = 0](const QString &l) mutable { return l.startsWith("530") && ++n == 3; });
    EXPECT_EQ(lines.filter("530 Login incorrect.").size(), 3);
    EXPECT_TRUE(waitUntil([&] { return greedy.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(lines.filter("230").isEmpty());
}

// Active data connections go only to the client's own host, at a port of
// 1024 or above, in the family of its control connection.
TEST_F(FtpServer, DataPortsAsAHardenedServerAllows)
{
    QTcpSocket raw;
    rawLogin(raw);
    const struct {
        QByteArray command;
        QString answer;
    } cases[] = {
        {"PORT 127,0,0,1,0,21", "501 Illegal PORT command."},
        {"PORT 127,0,0,1,3,255", "501 Illegal PORT command."},
        {"EPRT |1|127.0.0.1|1023|", "501 Illegal PORT command."},
        {"EPRT |2|::1|5000|", "501 Illegal PORT command."},
        {"EPRT |2|::ffff:127.0.0.1|5000|", "501 Illegal PORT command."},
        {"PORT 10,0,0,1,20,0", "501 Illegal PORT command."},
        {"PORT 127,0,0,1,4,0", "200 PORT command successful."},
        {"EPRT |1|127.0.0.1|5000|", "200 EPRT command successful."},
    };
    for (const auto &c : cases) {
        raw.write(c.command + "\r\n");
        EXPECT_EQ(readLines(raw, [](const QString &) { return true; }).value(0), c.answer) << c.command.toStdString();
    }
}

// A line lost in the middle of a transfer ends it with 426 within the
// answer waits, never with "226", and no block is asked for without end.
TEST_F(FtpServer, LostLineEndsTransfersWith426)
{
    simCard().AddFile("/BIG.BIN", randomBytes(60000, 31));
    const std::size_t third = 60000 / 512 / 3;
    const struct {
        const char *name;
        bool download;
        bool zeroBlocks;   // a board back at once answers every block with no data
    } cases[] = {{"download, line gone", true, false}, {"download, board back", true, true}, {"upload, line gone", false, false}};
    const QByteArray up = randomBytes(60000, 32);
    writeLocal("up.bin", up);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int sub = c.download ? missions::ReadBlock : missions::WriteBlock;
        std::size_t seen = 0, afterCut = 0;
        // The card's ticks from the first unanswered request to the give-up.
        missionstest::TickCount ticks(card(), false);
        bool gaveUp = false;
        const QMetaObject::Connection giveUp = QObject::connect(&card(), &missions::MemoryCard::InfoLine, [&](const QString &line) {
            if (ticks.On() && line.startsWith("#  ERROR")) {
                ticks.SetOn(false);
                gaveUp = true;
            }
        });
        sim->OnFrame = [&, sub](const sim::SimFrame &f) {
            if (f.letter != 'f' || f.payload.isEmpty() || std::uint8_t(f.payload[0]) != sub || ++seen < third)
                return false;
            if (++afterCut == 1)
                ticks.SetOn(true);
            if (c.zeroBlocks)
                sim->Send('F', sim->Way.address, missionstest::bytes({missions::ReadBlock, std::uint8_t(f.payload[1]), 0, 0}));
            return true;   // nothing comes back over a lost line
        };
        const QStringList out = ftplib(port, {"cmd:PWD", c.download ? "retr:BIG.BIN:" + dir.filePath("down") : "stor:UP.BIN:" + dir.filePath("up.bin")});
        EXPECT_FALSE(out.filter(QRegularExpression("^ERR 426 ")).isEmpty()) << out.join('\n').toStdString();
        EXPECT_TRUE(out.filter("226").isEmpty()) << out.join('\n').toStdString();
        // Downloads try a block three times, uploads never send one twice.
        const int tries = c.download ? missions::CardServer::kMaxBlockRepeats : 1;
        EXPECT_LE(afterCut, std::size_t(tries));
        // The end comes within the answer waits of those tries.
        EXPECT_TRUE(gaveUp);
        EXPECT_LE(ticks.Count(), tries * missionstest::kGiveUpTicks);
        QObject::disconnect(giveUp);
        sim->OnFrame = nullptr;
    }
}

// ABOR, and a client that closes its data connection, stop the board's
// transfer at once: no further block requests, 426 and then 226 for ABOR.
TEST_F(FtpServer, AborAndAClosedDataConnectionStopTheBoardTransfer)
{
    simCard().AddFile("/BIG.BIN", randomBytes(200000, 41));
    for (bool abor : {true, false}) {
        SCOPED_TRACE(abor ? "ABOR" : "data connection closed");
        // The board holds back its answers after a tenth of the file.
        std::size_t blocks = 0;
        // The card's ticks from the held-back request on.
        missionstest::TickCount ticks(card(), false);
        sim->OnFrame = [&](const sim::SimFrame &f) {
            const bool held = f.letter == 'f' && !f.payload.isEmpty() && std::uint8_t(f.payload[0]) == missions::ReadBlock && ++blocks > 40;
            if (held)
                ticks.SetOn(true);
            return held;
        };
        QTcpSocket control, data;
        rawLogin(control);
        rawPassive(control, data);
        control.write("RETR BIG.BIN\r\n");
        QByteArray received;
        ASSERT_TRUE(waitUntil([&] {
            received += data.readAll();
            return blocks > 40;
        }, 30000));
        const std::size_t closes = requestsOf(missions::CloseFile);
        if (abor)
            control.write("ABOR\r\n");
        else
            data.abort();
        const QStringList lines = readLines(control, [abor](const QString &l) { return l.startsWith(abor ? "226" : "426"); });
        // ABOR answers at once, well before the held-back request would give
        // up; a closed data connection is seen when that request ends (one
        // tick more for the answer's way to the client).
        if (abor)
            EXPECT_LT(ticks.Count(), missionstest::kGiveUpTicks - 1);
        else
            EXPECT_LE(ticks.Count(), missionstest::kGiveUpTicks + 1);
        ASSERT_GE(lines.size(), abor ? 2 : 1) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines.value(lines.size() - (abor ? 2 : 1)).startsWith("426 ")) << lines.join('\n').toStdString();
        if (abor) {
            EXPECT_EQ(lines.last(), "226 ABOR command successful.");
        }
        EXPECT_TRUE(waitUntil([&] { return requestsOf(missions::CloseFile) > closes; }));
        ASSERT_TRUE(BoardsReadAllWritten(*sim));
        EXPECT_EQ(blocks, 41u);
        sim->OnFrame = nullptr;
        // The session goes on.
        control.write("NOOP\r\n");
        EXPECT_EQ(readLines(control, [](const QString &l) { return l.startsWith("200"); }).last(), "200 OK");
    }
}

// A compressed block whose expansion stops gives one message and ends the
// download with 426, instead of a box for every try.
TEST_F(FtpServer, BrokenCompressedBlockEndsTheDownloadOnce)
{
    link->ComPort1.SetCustomBaudRate(missions::MemoryCard::kDefaultSpeed);
    simCard().AddFile("/LOGS/BAD.GPX", QByteArray(3000, 'x') + "\x1b\xF0" + QByteArray(3000, 'y'));
    int code = -1;
    curl({url(port, "/LOGS/BAD.GPX"), "-o", dir.filePath("bad")}, &code);
    EXPECT_NE(code, 0);
    EXPECT_TRUE(waitUntil([&] { return dialogs.messages.size() >= 1; }));
    ASSERT_TRUE(BoardsReadAllWritten(*sim));   // a further try would have gone out
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Compress-Index out of range");
}

// A client that tries again while the box is open (a file manager's retry)
// adds no box of its own: the pilot clicks one.
TEST_F(FtpServer, BrokenCompressedBlockTriedAgainWhileItsBoxIsOpenAddsNoBox)
{
    link->ComPort1.SetCustomBaudRate(missions::MemoryCard::kDefaultSpeed);
    simCard().AddFile("/LOGS/BAD.GPX", QByteArray(3000, 'x') + "\x1b\xF0" + QByteArray(3000, 'y'));
    AnsweredBoxes boxes;
    QProcess first, again;
    int settled = 0;
    boxes.whileOpen = [&] { startCurl(again, "/LOGS/BAD.GPX", "again"); };
    // Clicked once the second try has ended and its queued calls have run.
    boxes.clickWhen = [&] { return boxes.messages.size() > 1 || (finished(again) && ++settled > 5); };
    startCurl(first, "/LOGS/BAD.GPX", "bad");
    ASSERT_TRUE(waitUntil([&] { return boxes.answered >= 1 && finished(first) && finished(again); }, 60000));
    ASSERT_TRUE(waitForQueuedCalls(5000));
    EXPECT_NE(again.exitCode(), 0);
    ASSERT_EQ(boxes.messages.size(), 1u);
    EXPECT_EQ(boxes.messages[0].text, "Compress-Index out of range");
}

// Beyond the loopback address only with a login; ticked again, the other
// hosts' clients are dropped.
TEST_F(FtpServer, NetworkListeningNeedsALogin)
{
    EXPECT_FALSE(server->SetLocalConnectionsOnly(false));
    EXPECT_TRUE(server->LocalConnectionsOnly);
    EXPECT_EQ(server->FtpServer1.Address, QHostAddress(QHostAddress::LocalHost));
    server->FtpUserName = "pilot";
    EXPECT_FALSE(server->SetLocalConnectionsOnly(false));
    server->FtpPassword = "s3cret";
    ASSERT_TRUE(server->SetLocalConnectionsOnly(false));
    EXPECT_FALSE(server->LocalConnectionsOnly);

    const QHostAddress own = ownAddress();
    if (own.isNull())
        GTEST_SKIP() << "no address besides the loopback one";
    QTcpSocket other, local;
    other.connectToHost(own, server->FtpServer1.ListeningPort());
    EXPECT_EQ(readLines(other, [](const QString &) { return true; }).value(0), "220 Skyvane Virtual FTP Server ready");
    local.connectToHost(QHostAddress::LocalHost, server->FtpServer1.ListeningPort());
    EXPECT_EQ(readLines(local, [](const QString &) { return true; }).value(0), "220 Skyvane Virtual FTP Server ready");
    EXPECT_TRUE(server->SetLocalConnectionsOnly(true));
    EXPECT_TRUE(waitUntil([&] { return other.state() == QAbstractSocket::UnconnectedState; }));
    local.write("NOOP\r\n");
    EXPECT_EQ(readLines(local, [](const QString &l) { return l.startsWith("200"); }).last(), "200 OK");
}

} // namespace
