#pragma once

#include "FrameLink.h"

#include <QPointer>

#include <functional>
#include <vector>

namespace boardlink {

// A window's rows in the link's handler table. Each row filled through Set is
// emptied again when the registration goes (with its window) or is cleared,
// unless the link went first.
class HandlerRegistration {
public:
    HandlerRegistration() = default;
    explicit HandlerRegistration(FrameLink *link) : m_link(link) {}
    HandlerRegistration(const HandlerRegistration &) = delete;
    HandlerRegistration &operator=(const HandlerRegistration &) = delete;
    ~HandlerRegistration() { Clear(); }

    // Empties the rows filled so far and registers with `link` from now on.
    void Attach(FrameLink *link)
    {
        Clear();
        m_link = link;
    }
    FrameLink *Link() const { return m_link; }
    bool Attached() const { return !m_link.isNull(); }

    // Fills a row of the table: `row` picks it, e.g. &FrameHandlers::ShowDebugData.
    template <class F, class Fn>
    void Set(F FrameHandlers::*row, Fn &&fn)
    {
        if (!m_link)
            return;
        m_link->Handlers.*row = std::forward<Fn>(fn);
        m_undo.push_back([row](FrameHandlers &h) { h.*row = nullptr; });
    }
    // Fills the row only when no other window has.
    template <class F, class Fn>
    void SetIfEmpty(F FrameHandlers::*row, Fn &&fn)
    {
        if (m_link && !(m_link->Handlers.*row))
            Set(row, std::forward<Fn>(fn));
    }

    void Clear()
    {
        if (m_link)
            for (auto &undo : m_undo)
                undo(m_link->Handlers);
        m_undo.clear();
    }

private:
    QPointer<FrameLink> m_link;
    std::vector<std::function<void(FrameHandlers &)>> m_undo;
};

} // namespace boardlink
