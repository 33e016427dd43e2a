// The Route Desk's requests against the hostile server's rows: each ends
// with its error text and no list, and the server sees its connection
// closed within a second.
#include "routedesk/model/ServiceClient.h"
#include "routedesk/model/ServiceReplies.h"

#include "common/fetch/FetchPolicy.h"
#include "../support/HostileServer.h"
#include "../support/WaitUntil.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <map>

using namespace routedesk;

namespace {

TEST(HostileService, EveryRowEndsInAnErrorAndNoList)
{
    HostileServer server;
    ASSERT_GT(server.port, 0);
    // The list the "cut10" row sends half of.
    QDir().mkpath(server.Root() + QStringLiteral("/Routedesk"));
    QFile list(server.Root() + QStringLiteral("/Routedesk/get_fields.php"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("0,\"Lake loop\",\"3\",\"2024-05-01\",\"17\",\"Ridge\",\"5\",\"2024-05-02\",\"18\","
               "\"Valley\",\"4\",\"2024-05-03\",\"19\"");
    list.close();

    const QString tooLarge = QStringLiteral("# ERROR0: reply too large");
    const std::map<QString, QString> heard{
        {"silent", "# ERROR0: no answer"},
        {"drip", "# ERROR0: no complete answer in time"},
        {"endless200", tooLarge},
        {"endless404", tooLarge},
        {"endless302", tooLarge},   // no redirect is followed: the query holds the secret
        {"chunksize", "# ERROR0: broken reply"},
        {"chunkext", tooLarge},   // counted on the wire: the extension yields no byte of the body
        {"gzipbomb", tooLarge},
        {"redirectloop", "# ERROR302"},
        {"redirectfile", "# ERROR302"},
        {"cut10", QString()},   // a whole reply as HTTP/1.0 tells; the list shows the cut
        {"trailers", tooLarge},
        {"deflateblocks", tooLarge},
        {"userinfo", "# ERROR302"},
        {"post307", "# ERROR307"},
        {"notmodified", "# ERROR304"},
        {"gzip250", tooLarge},
        {"twolengths", "# ERROR0: broken reply"},
        {"lengthchunked", "# ERROR0: broken reply"},
        {"tegzip", "# ERROR0: broken reply"},
        {"tefolded", "# ERROR0: broken reply"},
    };
    for (const HostileRow &row : HostileRows()) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(heard.count(QLatin1String(row.name)), 1u);
        fetch::SetTimeScale(row.timeScale);
        const QUrl url = RequestUrl({server.Url(QLatin1String(row.name)), QString()}, QStringLiteral("get_fields.php"),
                                    QStringLiteral("pilot"), QStringLiteral("s3cret"));
        QString reply;
        bool done = false;
        QElapsedTimer sinceError;
        HttpGet(nullptr, url, kListReplyLimit, [&](const QString &text) {
            reply = text;
            done = true;
            sinceError.start();
        });
        ASSERT_TRUE(waitUntil([&] { return done; }, 60000));
        const QString expected = heard.at(QLatin1String(row.name));
        if (!expected.isEmpty()) {
            EXPECT_EQ(reply, expected);
        }
        EXPECT_NE(ParseListReply(reply).result, ListReply::Ok) << reply.toStdString();
        EXPECT_FALSE(reply.contains(QLatin1String("s3cret")));
        EXPECT_TRUE(ClosedWithinASecond(server, QString::fromLatin1(url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority)),
                                        sinceError));
    }
    fetch::SetTimeScale(1.0);
}

} // namespace
