#pragma once

// The main window's part the link needs, for tests without the main window:
// the port chosen and what the link writes to the terminal.
#include "link/protocol/FrameLink.h"

#include <QByteArray>
#include <QString>

struct FakeLinkEnvironment : boardlink::LinkEnvironment {
    QString port;   // empty: no port chosen
    QByteArray terminalText;
    QString PortChoice() const override { return port; }
    void TerminalWrite(const QByteArray &text, const QColor &) override { terminalText += text; }
};
