#pragma once

// A link open on the simulated boards through a pseudo-terminal, in an
// environment that records what the link shows.
#include "link/model/LinkNeeds.h"
#include "link/protocol/FrameLink.h"

#include "../support/SimBoardsPty.h"
#include "../support/WaitUntil.h"

#include "platform/Delay.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

struct PtyLinkEnv : boardlink::LinkEnvironment {
    QString port;
    bool readOnly = false;
    QStringList display;
    QByteArray terminalText;
    bool hubVisible = false;
    std::vector<bool> hubTimer;
    int hubShows = 0;
    QString PortChoice() const override { return port; }
    // The hub's and the map's rows of LinkNeeds, answered by the fields above.
    void FillNeeds()
    {
        boardlink::LinkNeeds &n = boardlink::Needs();
        n.HubVisible = [this] { return hubVisible; };
        n.SetHubTimer = [this](bool on) { hubTimer.push_back(on); };
        n.HubLineBack = [this] { ++hubShows; };
        n.ReadOnly = [this] { return readOnly; };
        n.SetDisplayLines = [this](const QString &a, const QString &b, const QString &c, const QString &d) {
            display = {a, b, c, d};
        };
    }
    void TerminalWrite(const QByteArray &text, const QColor &) override { terminalText += text; }
};

class LinkPtyFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetDelayScale(0.05);
        ASSERT_TRUE(dir.isValid());
        env.FillNeeds();
        link = std::make_unique<boardlink::FrameLink>(&env);
        ASSERT_TRUE(OpenOnSimBoards(dir, sim, *link, env.port));
    }
    void TearDown() override
    {
        link.reset();
        sim.reset();
        boardlink::Needs() = boardlink::LinkNeeds{};
        platform::SetDelayScale(1.0);
    }
    QTemporaryDir dir;
    PtyLinkEnv env;
    std::unique_ptr<sim::SimBoards> sim;
    std::unique_ptr<boardlink::FrameLink> link;
};
