#pragma once

// The link's environment of the targets that run a bootloader dialogue over a
// pseudo-terminal: the line to open, and the terminal's text on stderr while
// FUZZ_TRACE is set.

#include "link/protocol/FrameLink.h"

#include <cstdio>
#include <cstdlib>

namespace fuzz {

struct LinkEnv : boardlink::LinkEnvironment {
    explicit LinkEnv(const QString &line)
        : port(line)
        , trace(qEnvironmentVariableIsSet("FUZZ_TRACE"))
    {
    }
    QString port;
    bool trace;
    QString PortChoice() const override { return port; }
    void TerminalWrite(const QByteArray &text, const QColor &) override
    {
        if (trace)
            std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    }
};

// Closes the link's port when the run ends: the port's lock file in the
// system's lock folder would otherwise stay, and a later program that gets a
// terminal of the same number could not open it while the process id lives
// on in another process.
inline void CloseAtExit(boardlink::FrameLink *link)
{
    static boardlink::FrameLink *open = nullptr;
    open = link;
    std::atexit([] { open->ComPort1.Close(); });
}

} // namespace fuzz
