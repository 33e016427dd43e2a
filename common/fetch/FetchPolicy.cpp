/*
 * Keeps the process-wide time scale and trusted-certificate file that fetches read, and turns a
 * Stop into the words a user reads.
 */
#include "FetchPolicy.h"

#include <QtGlobal>

#include <climits>

namespace fetch {

namespace {
double g_scale = 1.0;
QString g_trusted;
} // namespace

void SetTimeScale(double scale) { g_scale = scale < 0 ? 0 : scale; }
double TimeScale() { return g_scale; }
// Rounds to the nearest millisecond and clamps to 1..INT_MAX: 30000 ms at scale 0.5 gives 15000,
// and any time at scale 0 gives 1.
int ScaledMs(int ms) { return int(qBound<qint64>(1, qint64(ms * g_scale + 0.5), qint64(INT_MAX))); }

void SetTrustedCertificates(const QString &pemFile) { g_trusted = pemFile; }
QString TrustedCertificates() { return g_trusted; }

QString StopText(Stop stop)
{
    switch (stop) {
    case Stop::None: break;
    case Stop::NoByte: return QStringLiteral("no answer");
    case Stop::Deadline: return QStringLiteral("no complete answer in time");
    case Stop::TooLarge: return QStringLiteral("reply too large");
    }
    return QString();
}

} // namespace fetch
