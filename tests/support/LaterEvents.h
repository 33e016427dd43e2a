#pragma once

// "The wait ends at once", said without a clock. While the code under test
// waits, a chain of queued calls runs beside it, one link per pass of the
// event loop. A wait that ends on its condition returns within a few links,
// however busy the machine; one that runs on reaches the chain's end, which
// then ends it through the terminating mark (as closing the program would),
// so the test fails instead of hanging.
#include "platform/Delay.h"

#include <QCoreApplication>

#include <functional>
#include <memory>

class LaterEvents {
public:
    static constexpr int kEnd = 1000;

    ~LaterEvents() { Stop(); }

    // Starts the chain; `first` runs in its first link (say, the answer the
    // wait waits for). Links count from the pass in which `arrived` holds:
    // bytes through a pseudo-terminal take the kernel's time to come, which
    // is no fault of the wait.
    void Start(std::function<void()> first = {}, std::function<bool()> arrived = {})
    {
        Stop();
        m_chain = std::make_shared<Chain>();
        m_chain->first = std::move(first);
        m_chain->arrived = std::move(arrived);
        next(m_chain);
    }

    // Ends the chain: how many links ran (kEnd: the wait ran on to the end).
    int Stop()
    {
        if (!m_chain)
            return m_links;
        m_chain->stopped = true;
        if (m_chain->endedTheWait)
            platform::SetTerminating(false);
        m_links = m_chain->links;
        m_chain.reset();
        return m_links;
    }

private:
    struct Chain {
        std::function<void()> first;
        std::function<bool()> arrived;
        bool started = false;
        int links = 0;
        bool stopped = false;
        bool endedTheWait = false;
    };

    static void next(const std::shared_ptr<Chain> &chain)
    {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [chain] {
            if (chain->stopped)
                return;
            if (!chain->started) {
                chain->started = true;
                if (chain->first)
                    chain->first();
            }
            if (!chain->arrived || chain->arrived())
                ++chain->links;
            if (chain->links < kEnd) {
                next(chain);
            } else if (!platform::Terminating()) {
                chain->endedTheWait = true;
                platform::SetTerminating(true);
            }
        }, Qt::QueuedConnection);
    }

    std::shared_ptr<Chain> m_chain;
    int m_links = 0;
};
