#pragma once

// The board settings windows against the simulated boards on a
// pseudo-terminal, through the real port and frame link.
#include "../support/BoardOnPty.h"
#include "../support/WaitUntil.h"

#include "settings/model/SettingsNeeds.h"

#include "platform/Delay.h"
#include "platform/Dialogs.h"
#include "../support/ScriptedDialogs.h"

#include <vector>

namespace settingstest {

class BoardPty : public BoardOnPty {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(BoardOnPty::SetUp());
        settings::Needs().SetHubPollTimer = [this](bool on) { pollTimer.push_back(on); };
    }

    static bool waitUntil(const std::function<bool()> &done, int ms = 3000) { return ::waitUntil(done, ms); }

    // "caption: text" of every message shown.
    QStringList shown() const
    {
        QStringList out;
        for (const auto &m : dialogs.messages)
            out << m.caption + ": " + m.text;
        return out;
    }

    platform::ScopedScriptedDialogs dialogs;
    std::vector<bool> pollTimer;
};

inline QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray b;
    for (int v : list)
        b.append(char(v));
    return b;
}

} // namespace settingstest
