#pragma once

#include <QString>
#include <QtGlobal>

// The limits every HTTP fetch is held to: a time-out without a byte, a
// deadline for the whole fetch (its redirects included) and a size limit for
// each body, error pages and redirects included. A transfer
// (`fetch::Transfer`) that passes any of them ends with its error.
namespace fetch {

inline constexpr qint64 kMiB = 1024 * 1024;

// A reply that sends nothing for this long (times the time scale) ends.
inline constexpr int kNoByteTimeoutMs = 30000;

// What one kind of fetch may take.
struct Limits {
    qint64 maxBytes = 0;   // the largest body read, whatever its status
    int deadlineMs = 0;    // the whole fetch, times the time scale
};

// Test seam: every time-out of a fetch lasts ms * scale. 1.0 in the program.
// Apart from the board waits' delay scale, so a test may hold a reply while
// a board exchange runs at its own pace.
void SetTimeScale(double scale);
double TimeScale();
// A time-out of `ms` as the time scale makes it (at least 1 ms).
int ScaledMs(int ms);

// Test seam: the certificates in this PEM file are trusted in place of the
// system's bundle (its folder of certificates still counts). Empty in the
// program.
void SetTrustedCertificates(const QString &pemFile);
QString TrustedCertificates();

enum class Stop { None, NoByte, Deadline, TooLarge };
// "no answer", "no complete answer in time", "reply too large" (empty for None).
QString StopText(Stop stop);

} // namespace fetch
