#pragma once

// A box that stays open, as a modal box does, until what the test sends
// meanwhile has arrived; it counts how many are open at once.
#include "ScriptedDialogs.h"
#include "WaitUntil.h"

#include <algorithm>
#include <functional>

struct SlowBoxes : platform::ScriptedDialogs {
    explicit SlowBoxes(std::function<bool()> closeWhen) : m_closeWhen(std::move(closeWhen)) {}
    int open = 0, maxOpen = 0;
    int MessageBox(QWidget *owner, const platform::ShownMessage &msg) override
    {
        maxOpen = std::max(maxOpen, ++open);
        waitUntil(m_closeWhen);
        --open;
        return ScriptedDialogs::MessageBox(owner, msg);
    }

private:
    std::function<bool()> m_closeWhen;
};
