#pragma once

// The simulated boards on a pseudo-terminal, and a link whose port is open on
// it: the start of every end-to-end test.
#include "link/protocol/FrameLink.h"

#include "SimBoards.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using ConfigureBoards = std::function<void(sim::SimBoards &)>;

// Starts the simulated boards on a pseudo-terminal in `dir`, set up by
// `configure` before they start.
inline ::testing::AssertionResult StartSimBoards(const QTemporaryDir &dir, std::unique_ptr<sim::SimBoards> &boards,
                                                 const ConfigureBoards &configure = {})
{
    boards = std::make_unique<sim::SimBoards>(dir.filePath("tty"));
    if (configure)
        configure(*boards);
    if (!boards->Start())
        return ::testing::AssertionFailure() << "the simulated boards did not start";
    return ::testing::AssertionSuccess();
}

// ... and opens `link`'s port on them; `port` gets the terminal's path.
inline ::testing::AssertionResult OpenOnSimBoards(const QTemporaryDir &dir, std::unique_ptr<sim::SimBoards> &boards,
                                                  boardlink::FrameLink &link, QString &port,
                                                  const ConfigureBoards &configure = {})
{
    if (auto started = StartSimBoards(dir, boards, configure); !started)
        return started;
    port = boards->DevicePath();
    link.ComPort1.SetPort(port);
    if (!link.ComPort1.Open())
        return ::testing::AssertionFailure() << link.ComPort1.ErrorString().toStdString();
    return ::testing::AssertionSuccess();
}
