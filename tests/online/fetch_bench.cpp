// The online versions window's client alone, for scripts/bench_fetch.sh:
//   download URL        fetches URL within the download limits into
//                       /dev/null; prints "milliseconds bytes"
//   hold URL SECONDS    fetches URL within the document limits for at most
//                       SECONDS; prints "peak-kB cpu-ms seconds result"
//   peak URL            fetches URL as a download into /dev/null; prints
//                       "peak-kB bytes result"
//   idle SECONDS        the same process doing nothing; "peak-kB cpu-ms"

#include "link/online/HttpClient.h"
#include "link/online/HttpRules.h"
#include "../bench/ResidentMemory.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>

namespace {

long cpuMs()
{
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return long(use.ru_utime.tv_sec + use.ru_stime.tv_sec) * 1000 + (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1000;
}

// Runs the loop until `done` or `ms` passed, sleeping while nothing happens.
template <typename Done>
void runLoop(int ms, Done done)
{
    QDeadlineTimer deadline(ms);
    QTimer wake;
    wake.start(50);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString mode = args.value(0);
    if (mode == QLatin1String("idle")) {
        const long cpu0 = cpuMs();
        runLoop(args.value(1).toInt() * 1000, [] { return false; });
        std::printf("%ld %ld\n", PeakResidentKb(), cpuMs() - cpu0);
        return 0;
    }
    if (mode != QLatin1String("download") && mode != QLatin1String("hold") && mode != QLatin1String("peak"))
        return 2;
    online::HttpClient client;
    QFile sink(QStringLiteral("/dev/null"));
    if (!sink.open(QIODevice::WriteOnly))
        return 1;
    qint64 bytes = 0;
    bool done = false, ok = false;
    QObject::connect(&client, &online::HttpClient::DocBegin, [&] { client.RcvdStream = &sink; });
    QObject::connect(&client, &online::HttpClient::DocData, [&](qint64 n) { bytes += n; });
    QObject::connect(&client, &online::HttpClient::Done, [&](bool good) {
        done = true;
        ok = good;
    });
    const QUrl url(args.value(1));
    const long cpu0 = cpuMs();
    QElapsedTimer t;
    t.start();
    if (mode == QLatin1String("download")) {
        client.Get(url, online::kDownloadFetch);
        runLoop(600000, [&] { return done; });
        std::printf("%.1f %lld\n", double(t.nsecsElapsed()) / 1e6, static_cast<long long>(bytes));
        return ok ? 0 : 1;
    }
    if (mode == QLatin1String("peak")) {
        client.Get(url, online::kDownloadFetch);
        runLoop(600000, [&] { return done; });
        std::printf("%ld %lld %s\n", PeakResidentKb(), static_cast<long long>(bytes),
                    ok ? "ok" : qPrintable(client.ErrorText));
        return 0;
    }
    client.Get(url, online::kDocumentFetch);
    runLoop(args.value(2).toInt() * 1000, [&] { return done; });
    const QString result = done ? (ok ? QStringLiteral("ok") : client.ErrorText) : QStringLiteral("running");
    std::printf("%ld %ld %.1f %s\n", PeakResidentKb(), cpuMs() - cpu0, t.elapsed() / 1000.0, qPrintable(result));
    return 0;
}
