/*
 * A scrolling widget that shows a TerminalScreen and talks to a port. Received text goes through
 * feed() into the screen or, while the widget is hidden, into a byte buffer. That buffer is parsed
 * before any read of the screen, a resize, a mode-dependent key or a paint. Painting draws the
 * scrollback lines and then the live rows, from the scroll bar's position. Typed keys become
 * bytes, through libvterm for special keys or Windows-1252 for text. The bytes go to WriteHook
 * when one is set, otherwise to the port while it is connected.
 */
#include "ComTerminal.h"

#include "platform/Cp1252.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <vterm.h>

namespace platform {

TComTerminal::TComTerminal(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    // A change only schedules a repaint; paintEvent reads the screen then.
    m_term.OnChanged = [this] { viewport()->update(); };

    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport fills with the Base role, white in most styles.
    QPalette p = viewport()->palette();
    p.setColor(QPalette::Window, colors::kBlack);
    p.setColor(QPalette::Base, colors::kBlack);
    viewport()->setPalette(p);
    viewport()->setAutoFillBackground(true);
    QFont f("Courier New");
    f.setStyleHint(QFont::TypeWriter);
    f.setPixelSize(9);
    setFont(f);
    updateScrollBars();
}

TComTerminal::~TComTerminal() { SetComPort(nullptr); }

bool TComTerminal::Connected() const { return m_port && m_port->Connected(); }

bool TComTerminal::SetConnected(bool on)
{
    if (!m_port)
        return false;
    // Turning on a port that is already open succeeds without reopening; otherwise the result is
    // Open()'s. Turning off reports success whenever there is a port.
    if (on)
        return m_port->Connected() || m_port->Open();
    m_port->Close();
    return true;
}

void TComTerminal::SetSize(int rows, int columns)
{
    // Text held while hidden is parsed at the old size first, so it wraps as it would have on
    // screen.
    parsePending();
    Rows = rows;
    Columns = columns;
    // Rows and Columns keep the values as passed, while the screen raises them to at least 1 row
    // and 2 columns; painting loops over Columns, and CellAt gives blanks past the screen.
    m_term.SetSize(rows, columns);
    updateScrollBars();
    viewport()->update();
}

void TComTerminal::SetFontSize(int points)
{
    QFont f = font();
    f.setPointSize(points);
    setFont(f);
    updateScrollBars();
}

void TComTerminal::feed(QByteArrayView text, bool appendLF)
{
    if (text.isEmpty())
        return;
    // While hidden, text is only stored; it is parsed once it is needed or kPendingLimit bytes
    // have gathered, which bounds the buffer.
    if (!isVisible()) {
        // The line feed after each carriage return, as the screen would add it.
        if (appendLF && text.contains('\r'))
            m_pending.append(text.toByteArray().replace("\r", "\r\n"));
        else
            m_pending.append(text);
        if (m_pending.size() >= kPendingLimit)
            parsePending();
        return;
    }
    // Older held text goes first, so the order of arrival is kept.
    parsePending();
    m_term.Receive(text, appendLF);
    updateScrollBars();
    // New text moves the view to the bottom, where the live rows are.
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void TComTerminal::parsePending()
{
    if (m_pending.isEmpty())
        return;
    m_term.Receive(m_pending);
    m_pending.clear();
    updateScrollBars();
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void TComTerminal::showEvent(QShowEvent *e)
{
    parsePending();
    QAbstractScrollArea::showEvent(e);
}

void TComTerminal::WriteStr(const QByteArray &text) { feed(text); }

void TComTerminal::SetTextColor(const QColor &c)
{
    m_color = c;
    // SGR 38;2 sets a true-colour foreground: red 255, green 128, blue 0 gives ESC
    // [38;2;255;128;0m.
    const QByteArray sgr = QByteArray("\x1b[38;2;") + QByteArray::number(c.red()) + ';'
        + QByteArray::number(c.green()) + ';' + QByteArray::number(c.blue()) + 'm';
    feed(sgr);
}

void TComTerminal::ClearScreen()
{
    parsePending();
    // Held text is parsed first, so lines it scrolled off are cleared too. Then ED 2 blanks the
    // screen and CUP homes the cursor.
    m_term.ClearScrollback();
    feed("\x1b[2J\x1b[H");
}

void TComTerminal::RxTake(const char *data, int size) { feed(QByteArrayView(data, size), AppendLF); }

// The readers see the text received so far, also what arrived while hidden.
QString TComTerminal::RowText(int row) const
{
    // The const_cast lets a const reader flush the buffer, which changes what is parsed but not
    // what has been received.
    const_cast<TComTerminal *>(this)->parsePending();
    return m_term.RowText(row);
}

QColor TComTerminal::CellColor(int row, int column) const
{
    const_cast<TComTerminal *>(this)->parsePending();
    return QColor(m_term.CellAt(row, column).fg);
}

QString TComTerminal::ScreenText() const
{
    const_cast<TComTerminal *>(this)->parsePending();
    return m_term.ScreenText();
}

void TComTerminal::updateScrollBars()
{
    const QFontMetrics fm(font());
    const int lineH = fm.height();
    // Only whole lines count as visible; a zero line height falls back to Rows.
    const int visible = lineH > 0 ? viewport()->height() / lineH : Rows;
    const int total = int(m_term.Scrollback().size()) + Rows;
    // Scroll values count lines: 2000 scrollback lines, 24 rows and 20 visible lines give a range
    // of 0 to 2004.
    verticalScrollBar()->setRange(0, std::max(0, total - visible));
    verticalScrollBar()->setPageStep(std::max(1, visible));
    const int width = fm.horizontalAdvance(QLatin1Char('M')) * Columns;
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(std::max(1, viewport()->width()));
}

void TComTerminal::resizeEvent(QResizeEvent *e)
{
    QAbstractScrollArea::resizeEvent(e);
    updateScrollBars();
}

void TComTerminal::paintEvent(QPaintEvent *)
{
    parsePending();
    QPainter p(viewport());
    p.setFont(font());
    const QFontMetrics fm(font());
    const int lineH = fm.height();
    const int charW = fm.horizontalAdvance(QLatin1Char('M'));
    // The scroll value is the index of the top line, counted over the scrollback and then the
    // rows.
    const int first = verticalScrollBar()->value();
    const int total = int(m_term.Scrollback().size()) + Rows;
    // One line more than fits is drawn, so a partly shown bottom line is filled.
    const int visible = lineH > 0 ? viewport()->height() / lineH + 1 : Rows;
    const int x0 = -horizontalScrollBar()->value();
    for (int i = 0; i < visible && first + i < total; ++i) {
        const int index = first + i;
        const int y = i * lineH;
        for (int c = 0; c < Columns; ++c) {
            TerminalScreen::Cell cell;
            // Indices below the scrollback size read stored lines, which may be narrower than
            // Columns after a resize and leave blanks; the rest read live rows.
            if (index < int(m_term.Scrollback().size())) {
                const TerminalScreen::Line &l = m_term.Scrollback()[size_t(index)];
                if (c < int(l.size()))
                    cell = l[size_t(c)];
            } else {
                cell = m_term.CellAt(index - int(m_term.Scrollback().size()), c);
            }
            const QRect r(x0 + c * charW, y, charW, lineH);
            // Only a background that differs from the default is filled, since the viewport is
            // already black; spaces draw nothing.
            if (cell.bg != TerminalScreen::Cell().bg)
                p.fillRect(r, QColor(cell.bg));
            if (cell.ch != U' ') {
                p.setPen(QColor(cell.fg));
                p.drawText(r.left(), y + fm.ascent(), QString::fromUcs4(&cell.ch, 1));
            }
        }
    }
}

void TComTerminal::sendTyped(const QByteArray &bytes)
{
    if (!m_port || bytes.isEmpty())
        return;
    // WriteHook receives typed bytes even when the port is closed; without a hook, bytes are
    // dropped while unconnected.
    if (WriteHook)
        WriteHook(bytes);
    else if (m_port->Connected())
        m_port->Write(bytes);
}

void TComTerminal::keyPressEvent(QKeyEvent *e)
{
    // With Ctrl or Alt held, Backspace is not in the key table below and sends the text Qt gives
    // it.
    if (e->key() == Qt::Key_Backspace && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        // The backspace key sends BS (8), as on a VT100, not DEL.
        sendTyped(QByteArray("\b", 1));
        return;
    }
    VTermModifier mod = VTERM_MOD_NONE;
    if (e->modifiers() & Qt::ShiftModifier)
        mod = VTermModifier(mod | VTERM_MOD_SHIFT);
    if (e->modifiers() & Qt::ControlModifier)
        mod = VTermModifier(mod | VTERM_MOD_CTRL);
    if (e->modifiers() & Qt::AltModifier)
        mod = VTermModifier(mod | VTERM_MOD_ALT);
    VTermKey key = VTERM_KEY_NONE;
    switch (e->key()) {
    case Qt::Key_Return: case Qt::Key_Enter: key = VTERM_KEY_ENTER; break;
    case Qt::Key_Tab: key = VTERM_KEY_TAB; break;
    case Qt::Key_Escape: key = VTERM_KEY_ESCAPE; break;
    case Qt::Key_Up: key = VTERM_KEY_UP; break;
    case Qt::Key_Down: key = VTERM_KEY_DOWN; break;
    case Qt::Key_Left: key = VTERM_KEY_LEFT; break;
    case Qt::Key_Right: key = VTERM_KEY_RIGHT; break;
    case Qt::Key_Insert: key = VTERM_KEY_INS; break;
    case Qt::Key_Delete: key = VTERM_KEY_DEL; break;
    case Qt::Key_Home: key = VTERM_KEY_HOME; break;
    case Qt::Key_End: key = VTERM_KEY_END; break;
    case Qt::Key_PageUp: key = VTERM_KEY_PAGEUP; break;
    case Qt::Key_PageDown: key = VTERM_KEY_PAGEDOWN; break;
    default:
        // F1 to F12 become libvterm function keys 1 to 12.
        if (e->key() >= Qt::Key_F1 && e->key() <= Qt::Key_F12)
            key = VTermKey(VTERM_KEY_FUNCTION(e->key() - Qt::Key_F1 + 1));
        break;
    }
    if (key != VTERM_KEY_NONE) {
        // The keys' bytes follow the modes the received text set.
        parsePending();
        // KeyBytes collects libvterm's output only during this call, so it holds this key's bytes
        // alone.
        sendTyped(m_term.KeyBytes(key, mod));
        return;
    }
    const QByteArray bytes = ToCp1252(e->text());
    // A key with no text, such as a lone modifier, is passed on to the base class.
    if (bytes.isEmpty()) {
        QAbstractScrollArea::keyPressEvent(e);
        return;
    }
    // Control characters and 8-bit characters go out as they are.
    sendTyped(bytes);
}

} // namespace platform

#include "moc_ComTerminal.cpp"
