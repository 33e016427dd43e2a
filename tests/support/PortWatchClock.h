#pragma once

// The clock of "the watch did not look" checks: a second link whose port is
// lost and stays lost looks for it every kPortWatchIntervalMs, as a link still
// watching would. Between two of its looks a whole interval has passed.
#include "link/model/LinkNeeds.h"

#include "SimBoardsPty.h"

#include <QTemporaryDir>

#include <memory>

class PortWatchClock {
public:
    // Opens on boards of its own, loses them and waits for its watch. The
    // other areas' rows do not hear its lost line.
    ::testing::AssertionResult Start()
    {
        if (auto opened = OpenOnSimBoards(m_dir, m_boards, m_link, m_env.port); !opened)
            return opened;
        boardlink::LinkNeeds wired;
        wired = boardlink::Needs();
        boardlink::Needs() = boardlink::LinkNeeds{};
        m_boards->Stop();
        const bool watching = waitUntil([&] { return m_link.WatchingPort(); }, 10000);
        boardlink::Needs() = wired;
        if (!watching)
            return ::testing::AssertionFailure() << "the second link does not watch for its port";
        return ::testing::AssertionSuccess();
    }
    // Waits for a whole interval of looks from now: two looks.
    bool WaitForAnInterval(int ms = 10000)
    {
        const int looks = m_link.PortWatchLooks;
        return waitUntil([&] { return m_link.PortWatchLooks >= looks + 2; }, ms);
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<sim::SimBoards> m_boards;
    FakeLinkEnvironment m_env;
    boardlink::FrameLink m_link{&m_env};
};
