#pragma once

// A link open on the simulated boards through a pseudo-terminal, in an
// environment that records what the link shows.
#include "link/model/LinkNeeds.h"
#include "link/protocol/FrameLink.h"

#include "../support/BoardOnPty.h"
#include "../support/WaitUntil.h"

#include "platform/Delay.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

struct PtyLinkEnv : FakeLinkEnvironment {
    bool readOnly = false;
    QStringList display;
    bool hubVisible = false;
    std::vector<bool> hubTimer;
    int hubShows = 0;
    // The hub's and the map's rows of LinkNeeds, answered by the fields
    // above, and what the link reports to the hub, kept in them.
    void FillNeeds(boardlink::FrameLink &link)
    {
        boardlink::LinkNeeds &n = boardlink::Needs();
        n.HubVisible = [this] { return hubVisible; };
        n.SetHubTimer = [this](bool on) { hubTimer.push_back(on); };
        n.ReadOnly = [this] { return readOnly; };
        QObject::connect(&link, &boardlink::FrameLink::LineLost, &link, [this](const QStringList &lines) { display = lines; });
        QObject::connect(&link, &boardlink::FrameLink::LineBack, &link, [this](bool hubWasVisible) {
            if (hubWasVisible)
                ++hubShows;
        });
    }
};

class LinkPtyFixture : public BoardOnPtyOf<PtyLinkEnv> {
protected:
    void SetUp() override
    {
        platform::SetDelayScale(0.05);
        BoardOnPtyOf::SetUp();
        if (link)
            env.FillNeeds(*link);
    }
};
