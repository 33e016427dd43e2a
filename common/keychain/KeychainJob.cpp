#include "KeychainJob.h"

#include "platform/Delay.h"

#include <QDeadlineTimer>

namespace keychain {
namespace {
// How long one wait lasts at most before the deadline is looked at again.
constexpr int kStepMs = 10;
} // namespace

QKeychain::Error RunJob(QKeychain::Job &job, int deadlineMs)
{
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &job, [&finished] { finished = true; });
    job.start();
    const QDeadlineTimer deadline(deadlineMs);
    while (!finished && !deadline.hasExpired() && !platform::Terminating())
        platform::DelayUntil(kStepMs, [&finished] { return finished; });
    return finished ? job.error() : QKeychain::OtherError;
}

} // namespace keychain
