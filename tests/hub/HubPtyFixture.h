#pragma once

// A hub's link open on the simulated boards through a pseudo-terminal.
#include "HubFixture.h"

#include "../support/SimBoardsPty.h"
#include "../support/WaitUntil.h"

#include <QTimer>

class HubPtyFixture : public HubFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HubFixture::SetUp());
        ASSERT_TRUE(OpenOnSimBoards(dir, sim, *link, env.port, [this](sim::SimBoards &b) { configureBoards(b); }));
    }
    // The boards before they start.
    virtual void configureBoards(sim::SimBoards &) {}
    void TearDown() override
    {
        hubWindow.reset();
        link.reset();
        sim.reset();
        HubFixture::TearDown();
    }
    // The hub, polling.
    template <class Hub = TFDebug>
    Hub &startHub()
    {
        auto *hub = new Hub;
        hubWindow.reset(hub);
        hubWindow->AttachLink(link.get());
        // Ticks are counted, not timed: a faster timer runs the same schedule.
        hubWindow->Timer1->setInterval(kTickMs);
        hubWindow->show();
        return *hub;
    }
    // Frames with `letter` the boards received since the `since`th.
    int countSince(char letter, std::size_t since) const
    {
        int n = 0;
        for (std::size_t i = since; i < sim->Received.size(); ++i)
            n += sim->Received[i].letter == letter;
        return n;
    }

    static constexpr int kTickMs = 10;
    std::unique_ptr<sim::SimBoards> sim;
};
