#include "PollPause.h"

#include "MissionsNeeds.h"

namespace missions {

namespace {
int g_pollPauses = 0;
} // namespace

PollPause::PollPause()
{
    if (g_pollPauses++ == 0)
        Needs().PauseHubPoll(true);
}

PollPause::~PollPause()
{
    if (--g_pollPauses == 0)
        Needs().PauseHubPoll(false);
}

int PollPause::Holders() { return g_pollPauses; }

} // namespace missions
