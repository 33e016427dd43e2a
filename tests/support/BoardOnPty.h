#pragma once

// The fixture of the end-to-end tests: the simulated boards on a
// pseudo-terminal and a link open on them through the real port code, in an
// environment of the test's own (`Env`, a FakeLinkEnvironment or more).
#include "SimBoardsPty.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

template <class Env = FakeLinkEnvironment>
class BoardOnPtyOf : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        link = std::make_unique<boardlink::FrameLink>(&env);
        ASSERT_TRUE(OpenOnSimBoards(dir, sim, *link, env.port));
    }
    void TearDown() override
    {
        link.reset();
        sim.reset();
    }

    QTemporaryDir dir;
    Env env;
    std::unique_ptr<sim::SimBoards> sim;
    std::unique_ptr<boardlink::FrameLink> link;
};

using BoardOnPty = BoardOnPtyOf<>;
