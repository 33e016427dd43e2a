#pragma once

// The link's environment of the targets that run a bootloader dialogue over a
// pseudo-terminal: the line to open, and the terminal's text on stderr while
// FUZZ_TRACE is set.

#include "link/protocol/FrameLink.h"

#include <cstdio>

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

} // namespace fuzz
