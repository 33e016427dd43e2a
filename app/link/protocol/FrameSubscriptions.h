#pragma once

#include "FrameLink.h"

#include <QPointer>

#include <utility>
#include <vector>

namespace boardlink {

// A window's or model's subscriptions on one link. They go with it (or when
// cleared or attached elsewhere), each removing only itself; once the link is
// gone they do nothing.
class FrameSubscriptions {
public:
    FrameSubscriptions() = default;
    explicit FrameSubscriptions(FrameLink *link) : m_link(link) {}
    FrameSubscriptions(const FrameSubscriptions &) = delete;
    FrameSubscriptions &operator=(const FrameSubscriptions &) = delete;

    // Drops the subscriptions so far and subscribes on `link` from now on.
    void Attach(FrameLink *link)
    {
        Clear();
        m_link = link;
    }
    FrameLink *Link() const { return m_link; }
    bool Attached() const { return !m_link.isNull(); }

    template <class Fn>
    void Subscribe(FrameRoute route, Fn &&fn)
    {
        if (m_link)
            m_subscriptions.push_back(m_link->Subscribe(route, std::forward<Fn>(fn)));
    }

    void Clear() { m_subscriptions.clear(); }

private:
    QPointer<FrameLink> m_link;
    std::vector<FrameSubscription> m_subscriptions;
};

} // namespace boardlink
