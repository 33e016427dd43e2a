#pragma once

#include "Head.h"

namespace fetch {

// One hop's answer head from the lines curl hands over, line ends included
// or not: interim answers (1xx) are skipped, folded lines joined to their
// field, and lines after the head (a chunked body's trailers) ignored.
class HeadReader {
public:
    // A new hop at `url`: what was read goes.
    void Start(const QUrl &url);
    // True when `line` completed the hop's final head.
    bool Take(QByteArrayView line);
    bool Complete() const { return m_complete; }
    const Head &Read() const { return m_head; }

private:
    Head m_head;
    bool m_inHead = false;   // a status line came, its blank line not yet
    bool m_complete = false;
};

} // namespace fetch
