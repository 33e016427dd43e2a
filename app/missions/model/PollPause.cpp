/*
 * A shared counter of live pauses: the first stops the hub's poll and the last restarts it, unless
 * LineLost already handed the poll back.
 */
#include "PollPause.h"

#include "MissionsNeeds.h"

#include <utility>

namespace missions {

namespace {
int g_pollPauses = 0;
bool g_lostLine = false;   // the pause ended before its holders went
} // namespace

PollPause::PollPause()
{
    // A pause taken after LineLost pauses the poll again.
    if (g_pollPauses++ == 0 || g_lostLine) {
        g_lostLine = false;
        Needs().PauseHubPoll(true);
    }
}

PollPause::~PollPause()
{
    if (--g_pollPauses == 0 && !std::exchange(g_lostLine, false))
        Needs().PauseHubPoll(false);
}

int PollPause::Holders() { return g_pollPauses; }

void PollPause::LineLost()
{
    if (g_pollPauses == 0 || g_lostLine)
        return;
    g_lostLine = true;
    Needs().PauseHubPoll(false);
}

} // namespace missions
