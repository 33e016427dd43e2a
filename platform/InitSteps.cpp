/*
 * Holds one process-wide listener for start-up steps; ShowInitStep passes each step to it, or
 * drops it while none is set.
 */
#include "InitSteps.h"

namespace platform {
namespace {
std::function<void(int, const QString &)> &reporter()
{
    static std::function<void(int, const QString &)> r;
    return r;
}
} // namespace

void ShowInitStep(int step, const QString &name)
{
    if (reporter())
        reporter()(step, name);
}

void SetInitStepReporter(std::function<void(int, const QString &)> r) { reporter() = std::move(r); }

} // namespace platform
