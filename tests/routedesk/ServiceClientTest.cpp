// Requests against the stand-in service: the reply texts, and the failures a
// broken service can cause, each ending with an error text and no hang.
#include "RoutedeskServer.h"

#include "routedesk/model/ServiceClient.h"
#include "routedesk/model/ServiceReplies.h"

#include "common/fetch/FetchPolicy.h"
#include "platform/widgets/ModalShow.h"
#include "../support/WaitUntil.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTimer>

#include <gtest/gtest.h>

using namespace routedesk;
using namespace routedesk_test;

namespace {
// A request to its end: the reply its handler heard (a null text when it
// heard none in time).
QString Heard(const std::function<void(ReplyHandler)> &start)
{
    QString heard;
    bool done = false;
    start([&](const QString &reply) {
        heard = reply;
        done = true;
    });
    EXPECT_FALSE(done) << "heard from within the call";
    waitUntil([&] { return done; }, 120000);
    return heard;
}
QString Get(const QUrl &url, qint64 limit = kListReplyLimit)
{
    return Heard([&](ReplyHandler done) { HttpGet(nullptr, url, limit, std::move(done)); });
}

class ServiceClientTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_GT(server.port, 0); }
    void TearDown() override { fetch::SetTimeScale(1.0); }
    QUrl url(const QString &script, const QString &user, const QString &key = QLatin1String(kKey),
             const QString &id = QString())
    {
        return RequestUrl({server.ScriptAddress(), QString()}, script, user, key, id);
    }
    // The service logged that `user` hung up before the reply was whole.
    bool hungUp(const QString &user) const
    {
        for (const QJsonObject &r : server.Requests())
            if (r["method"].toString() == "hung up" && r["query"].toObject()["user"].toArray().first().toString() == user)
                return true;
        return false;
    }
    RoutedeskServer server{StandardFiles()};
};

TEST_F(ServiceClientTest, ListArrivesWithTheValuesWhole)
{
    const QString reply = Get(url("get_fields.php", kUser));
    const ListReply list = ParseListReply(reply);
    ASSERT_EQ(list.result, ListReply::Ok) << reply.toStdString();
    ASSERT_EQ(list.rows.size(), 3);
    EXPECT_EQ(list.rows[2].fileNumber, "17");
    EXPECT_EQ(list.rows[2].title, "Lake \"North\" loop");
    EXPECT_EQ(list.rows[2].points, "3");
    // The key's "&x=1" reached the service as part of the key.
    const QJsonObject last = server.Requests().last();
    EXPECT_EQ(last["method"].toString(), "GET");
    EXPECT_EQ(last["query"].toObject()["key"].toArray().first().toString(), kKey);
    EXPECT_FALSE(last["query"].toObject().contains("x"));
}

TEST_F(ServiceClientTest, RefusedLoginIsAnErrorReply)
{
    EXPECT_EQ(Get(url("get_fields.php", kUser, "wrong")), "# Login failed");
}

TEST_F(ServiceClientTest, PostSendsTheFormBody)
{
    EXPECT_EQ(Heard([&](ReplyHandler done) {
                  HttpPostForm(nullptr, url("put_wpl.php", kUser), "data=Filename%3Dx%0D%0A%5BGeneral%5D%0D%0A",
                               kListReplyLimit, std::move(done));
              }),
              "OK");
    const QJsonObject last = server.Requests().last();
    EXPECT_EQ(last["method"].toString(), "POST");
    EXPECT_EQ(last["content_type"].toString(), "application/x-www-form-urlencoded");
    EXPECT_EQ(server.Stored("upload-0.bin"), QByteArray("Filename=x\r\n[General]\r\n"));
}

TEST_F(ServiceClientTest, BrokenServicesGiveErrorTextsAndNoHang)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 closedPort = closed.serverPort();
    closed.close();
    struct Case {
        QUrl url;
        QString reply;
        double delayScale;   // the 30 s time-out as the case needs it
    } cases[] = {
        {url("get_fields.php", "status500"), "# ERROR500", 1.0},
        {url("get_fields.php", "cut"), "# ERROR0: connection closed by the server", 1.0},
        // The service never answers: the time-out ends the request.
        {url("get_fields.php", "slow"), "# ERROR0: no answer", 0.02},
        {RequestUrl({QStringLiteral("http://127.0.0.1:%1").arg(closedPort), QString()}, "get_fields.php", "a", "b"),
         "# ERROR0: connection refused", 1.0},
        {QUrl(), "# ERROR0: no service address set", 1.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url.toString().toStdString());
        fetch::SetTimeScale(c.delayScale);
        QElapsedTimer t;
        t.start();
        const QString reply = Get(c.url);
        EXPECT_EQ(reply, c.reply);
        // The secret never shows in an error text.
        EXPECT_FALSE(reply.contains("s3cret"));
        if (c.reply.endsWith("no answer")) {
            // Not before its time (coarse timers may fire up to 5 % early),
            // and the service heard the hang-up, still without a reply.
            EXPECT_GE(t.elapsed(), fetch::ScaledMs(fetch::kNoByteTimeoutMs) * 95 / 100);
            EXPECT_TRUE(waitUntil([&] { return hungUp("slow"); }, 30000));
        }
    }
    // Garbage and an empty body are replies; the parser refuses them.
    EXPECT_NE(ParseListReply(Get(url("get_fields.php", "garbage"))).result, ListReply::Ok);
    EXPECT_EQ(ParseListReply(Get(url("get_fields.php", "empty"))).result, ListReply::Failed);
}

TEST_F(ServiceClientTest, OversizedAndEndlessRepliesEndInAnErrorText)
{
    const QString tooLarge = QStringLiteral("# ERROR0: reply too large");
    const QString big = QStringLiteral("size%1").arg(5 * 1024 * 1024);
    struct Case {
        QString user;
        qint64 limit;
        QString reply;   // empty: the whole body arrives
        double delayScale;
    } cases[] = {
        {QStringLiteral("size%1").arg(20 * 1024 * 1024), kFileReplyLimit, tooLarge, 1.0},   // announced
        {"flood", kFileReplyLimit, tooLarge, 1.0},                                          // not announced
        {big, kListReplyLimit, tooLarge, 1.0},
        {big, kFileReplyLimit, QString(), 1.0},
        // A byte every 0.2 s: never silent for long (6 s allowed), never
        // finished (the deadline comes after 12 s).
        {"trickle", kFileReplyLimit, "# ERROR0: no complete answer in time", 0.2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.user.toStdString());
        fetch::SetTimeScale(c.delayScale);
        QElapsedTimer t;
        t.start();
        const QString reply = Get(url("get_wpl.php", c.user), c.limit);
        if (c.reply.isEmpty()) {
            EXPECT_EQ(reply.size(), 5 * 1024 * 1024);
        } else {
            EXPECT_EQ(reply, c.reply);
        }
        if (c.reply.endsWith("in time")) {
            // The deadline's time passed, and the service was still sending.
            EXPECT_GE(t.elapsed(), fetch::ScaledMs(kRequestDeadlineMs));
            EXPECT_TRUE(waitUntil([&] { return hungUp("trickle"); }, 30000));
        }
    }
}

TEST_F(ServiceClientTest, OnlyHttpsKeepsTheSecretOffTheWire)
{
    EXPECT_TRUE(SecretTravelsInClear(QUrl("http://desk.example/Routedesk/get_fields.php?key=a")));
    EXPECT_TRUE(SecretTravelsInClear(QUrl("HTTP://desk.example/")));
    EXPECT_FALSE(SecretTravelsInClear(QUrl("https://desk.example/Routedesk/get_fields.php?key=a")));
    EXPECT_FALSE(SecretTravelsInClear(QUrl("HTTPS://desk.example/")));
}

// Nothing waits for a reply: one that comes while a modal window is shown is
// heard in that window's loop; a request whose owner goes first ends
// unheard, and the service hears the hang-up.
TEST_F(ServiceClientTest, RepliesDoNotWaitForModalWindowsAndEndWithTheirOwner)
{
    QDialog box;
    QString heard;
    bool boxShown = false;
    HttpGet(&box, url("get_fields.php", kUser), kListReplyLimit, [&](const QString &reply) {
        heard = reply;
        boxShown = box.isVisible();
        box.reject();
    });
    QTimer::singleShot(60000, &box, &QDialog::reject);   // a reply held back ends the box, and fails
    platform::ShowModal(&box);
    EXPECT_TRUE(boxShown);
    EXPECT_EQ(ParseListReply(heard).result, ListReply::Ok) << heard.toStdString();

    bool heardAfterOwner = false;
    {
        QObject owner;
        HttpGet(&owner, url("get_fields.php", "slow"), kListReplyLimit, [&](const QString &) { heardAfterOwner = true; });
        ASSERT_TRUE(waitUntil([&] {
            for (const QJsonObject &r : server.Requests())
                if (r["query"].toObject()["user"].toArray().first().toString() == "slow")
                    return true;
            return false;
        }, 30000));
    }
    EXPECT_TRUE(waitUntil([&] { return hungUp("slow"); }, 30000));
    EXPECT_TRUE(waitForQueuedCalls());
    EXPECT_FALSE(heardAfterOwner);
}

} // namespace
