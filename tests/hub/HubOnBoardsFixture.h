#pragma once

// The started program beside the simulated boards; startPolling opens the
// port on them and shows the hub, which polls every kTickMs.
#include "../startup/StartupFixture.h"
#include "../support/SimBoardsPty.h"
#include "../support/WaitUntil.h"

#include "hub/windows/UDebug.h"

#include <memory>

class HubOnBoards : public StartupFixture {
protected:
    static constexpr int kTickMs = 10;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartupFixture::SetUp());
        ASSERT_TRUE(startup::CreateWindows(start));
        ASSERT_TRUE(FDebug);
        ASSERT_TRUE(StartSimBoards(dir, sim));
    }
    void TearDown() override
    {
        if (FDebug)
            FDebug->Timer1->stop();
        startup::DestroyWindows();
        sim.reset();
        StartupFixture::TearDown();
    }
    // The user opens the port on the boards; the hub polls them.
    void startPolling()
    {
        StartupPending = false;
        FMain->ComComboBox1->setEditText(sim->DevicePath());
        FMain->ComLed1Click();
        ASSERT_TRUE(FMain->ComPort1.Connected());
        FDebug->Timer1->setInterval(kTickMs);
        FDebug->show();
        ASSERT_TRUE(waitUntil([&] { return FDebug->State.VersionKnown; }, 5000));
    }
    std::unique_ptr<sim::SimBoards> sim;
};
