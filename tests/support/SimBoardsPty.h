#pragma once

// The simulated boards on a pseudo-terminal, and a link whose port is open on
// it: the start of every end-to-end test.
#include "link/protocol/FrameLink.h"

#include "FakeLinkEnvironment.h"
#include "SimBoards.h"
#include "WaitUntil.h"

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

// Lets the events run until the link has read and handled everything the
// simulated boards sent so far (false after `ms`): a frame of a letter no one
// handles, sent behind it, reaches the link after it. "Nothing happened" is
// checked from then on. While it waits, the packet texts go to it alone.
inline bool LinkReadAllSent(boardlink::FrameLink &link, sim::SimBoards &boards, int ms = 5000)
{
    constexpr char kMarkLetter = 'z';
    auto seen = std::make_shared<bool>(false);
    const auto texts = link.Subscribe(boardlink::kEveryPacketText, [seen](boardlink::FramePayload text) {
        if (text.size >= 2 && text[1] == kMarkLetter)
            *seen = true;
    });
    boards.Send(kMarkLetter, boardlink::AnyBoard, QByteArray(3, '\0'));
    return waitUntil([seen] { return *seen; }, ms);
}

// Lets the calls queued so far run, then the boards read everything written
// until then (false after `ms`): "nothing was sent" is checked from then on.
template <class Boards>
bool BoardsReadAllWritten(Boards &boards, int ms = 5000)
{
    return waitForQueuedCalls(ms) && boards.Pty.ReadAllWritten(ms);
}

// Both ways: the boards read what the link wrote (and answered it at once),
// then the link read what the boards sent.
inline bool LineReadBothWays(boardlink::FrameLink &link, sim::SimBoards &boards, int ms = 5000)
{
    return BoardsReadAllWritten(boards, ms) && LinkReadAllSent(link, boards, ms);
}
