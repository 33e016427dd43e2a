#pragma once

#include "Head.h"

namespace fetch {

// One hop's answer head from the lines curl hands over, line ends included
// or not: interim answers (1xx) are skipped, folded lines joined to their
// field, and lines after the head (a chunked body's trailers) ignored.
// A head whose body could be framed two ways is broken: curl would take the
// last length where the head's reader took the first, or not see a field
// the reader joined from folded lines.
class HeadReader {
public:
    // A new hop at `url`: what was read goes.
    void Start(const QUrl &url);
    // True when `line` completed the hop's final head.
    bool Take(QByteArrayView line);
    bool Complete() const { return m_complete; }
    const Head &Read() const { return m_head; }
    // The complete head frames its body two ways: Content-Length fields
    // that differ or are no number, a length beside Transfer-Encoding, a
    // transfer coding other than "chunked" alone, or a Content-Length,
    // Transfer-Encoding or Content-Encoding field with a blank before its
    // colon or folded onto another line, which curl reads otherwise.
    bool Broken() const { return m_broken; }

private:
    Head m_head;
    bool m_inHead = false;   // a status line came, its blank line not yet
    bool m_complete = false;
    bool m_broken = false;
    bool m_misread = false;   // a framing field curl reads otherwise
};

} // namespace fetch
