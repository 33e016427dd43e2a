#include "ComTerminal.h"

#include "platform/Cp1252.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <vterm.h>

namespace platform {

struct TerminalCallbacks {
    static int damage(VTermRect, void *user)
    {
        static_cast<TComTerminal *>(user)->viewport()->update();
        return 1;
    }
    static int pushLine(int cols, const VTermScreenCell *cells, void *user)
    {
        auto *t = static_cast<TComTerminal *>(user);
        TComTerminal::Line line(static_cast<size_t>(cols));
        for (int i = 0; i < cols; ++i) {
            line[i].ch = cells[i].chars[0] ? char32_t(cells[i].chars[0]) : U' ';
            line[i].fg = t->toRgb(&cells[i].fg, true);
            line[i].bg = t->toRgb(&cells[i].bg, false);
        }
        t->m_scrollback.push_back(std::move(line));
        while (t->m_scrollback.size() > size_t(TComTerminal::kScrollbackLines))
            t->m_scrollback.pop_front();
        return 1;
    }
    static void output(const char *s, size_t len, void *user)
    {
        // Only a typed key goes out; the emulation's own answers to queries
        // in the received text (ESC[c, ESC[6n ...) would talk to the board.
        auto *t = static_cast<TComTerminal *>(user);
        if (t->m_typing)
            t->sendTyped(QByteArray(s, qsizetype(len)));
    }
};

namespace {
const VTermScreenCallbacks kScreenCallbacks = {
    TerminalCallbacks::damage, nullptr, nullptr, nullptr, nullptr, nullptr,
    TerminalCallbacks::pushLine, nullptr,
};
} // namespace

TComTerminal::TComTerminal(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    m_vt = vterm_new(Rows, Columns);
    // The screen takes UTF-8; feed() converts the port's 8-bit text.
    vterm_set_utf8(m_vt, 1);
    vterm_output_set_callback(m_vt, &TerminalCallbacks::output, this);
    m_screen = vterm_obtain_screen(m_vt);
    vterm_screen_set_callbacks(m_screen, &kScreenCallbacks, this);
    vterm_screen_set_damage_merge(m_screen, VTERM_DAMAGE_SCROLL);
    VTermColor fg, bg;
    vterm_color_rgb(&fg, 255, 255, 255);
    vterm_color_rgb(&bg, 0, 0, 0);
    vterm_state_set_default_colors(vterm_obtain_state(m_vt), &fg, &bg);
    vterm_screen_reset(m_screen, 1);

    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport fills with the Base role, white in most styles.
    QPalette p = viewport()->palette();
    p.setColor(QPalette::Window, Qt::black);
    p.setColor(QPalette::Base, Qt::black);
    viewport()->setPalette(p);
    viewport()->setAutoFillBackground(true);
    QFont f("Courier New");
    f.setStyleHint(QFont::TypeWriter);
    f.setPixelSize(9);
    setFont(f);
    updateScrollBars();
}

TComTerminal::~TComTerminal()
{
    SetComPort(nullptr);
    vterm_free(m_vt);
}

bool TComTerminal::Connected() const { return m_port && m_port->Connected(); }

bool TComTerminal::SetConnected(bool on)
{
    if (!m_port)
        return false;
    if (on)
        return m_port->Connected() || m_port->Open();
    m_port->Close();
    return true;
}

void TComTerminal::SetSize(int rows, int columns)
{
    Rows = rows;
    Columns = columns;
    vterm_set_size(m_vt, rows, columns);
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

void TComTerminal::feed(const char *data, size_t size)
{
    if (size == 0)
        return;
    // What the boards send and the program writes is Windows-1252 (umlauts,
    // degree sign, euro); every byte becomes one whole character, so chunks
    // convert on their own.
    const QByteArray utf8 = FromCp1252(QByteArrayView(data, qsizetype(size))).toUtf8();
    vterm_input_write(m_vt, utf8.constData(), size_t(utf8.size()));
    vterm_screen_flush_damage(m_screen);
    updateScrollBars();
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void TComTerminal::WriteStr(const QByteArray &text) { feed(text.constData(), size_t(text.size())); }

void TComTerminal::SetTextColor(const QColor &c)
{
    m_color = c;
    const QByteArray sgr = QByteArray("\x1b[38;2;") + QByteArray::number(c.red()) + ';'
        + QByteArray::number(c.green()) + ';' + QByteArray::number(c.blue()) + 'm';
    feed(sgr.constData(), size_t(sgr.size()));
}

void TComTerminal::ClearScreen()
{
    m_scrollback.clear();
    static const char clear[] = "\x1b[2J\x1b[H";
    feed(clear, sizeof(clear) - 1);
}

void TComTerminal::RxBuf(const char *data, int size)
{
    if (!AppendLF) {
        feed(data, size_t(size));
        return;
    }
    QByteArray bytes;
    bytes.reserve(size + 16);
    for (int i = 0; i < size; ++i) {
        bytes.append(data[i]);
        if (data[i] == '\r')
            bytes.append('\n');
    }
    feed(bytes.constData(), size_t(bytes.size()));
}

QRgb TComTerminal::toRgb(const void *color, bool foreground) const
{
    VTermColor c = *static_cast<const VTermColor *>(color);
    if (VTERM_COLOR_IS_DEFAULT_FG(&c) && foreground)
        return qRgb(255, 255, 255);
    if (VTERM_COLOR_IS_DEFAULT_BG(&c) && !foreground)
        return qRgb(0, 0, 0);
    vterm_screen_convert_color_to_rgb(m_screen, &c);
    return qRgb(c.rgb.red, c.rgb.green, c.rgb.blue);
}

TComTerminal::Cell TComTerminal::cellAt(int row, int column) const
{
    Cell cell;
    VTermScreenCell sc;
    if (!vterm_screen_get_cell(m_screen, VTermPos{row, column}, &sc))
        return cell;
    cell.ch = sc.chars[0] ? char32_t(sc.chars[0]) : U' ';
    cell.fg = toRgb(&sc.fg, true);
    cell.bg = toRgb(&sc.bg, false);
    if (sc.attrs.reverse)
        std::swap(cell.fg, cell.bg);
    return cell;
}

namespace {
QString lineText(const std::vector<char32_t> &chars)
{
    QString s = QString::fromUcs4(chars.data(), qsizetype(chars.size()));
    while (s.endsWith(' '))
        s.chop(1);
    return s;
}
} // namespace

QString TComTerminal::RowText(int row) const
{
    std::vector<char32_t> chars;
    for (int c = 0; c < Columns; ++c)
        chars.push_back(cellAt(row, c).ch);
    return lineText(chars);
}

QColor TComTerminal::CellColor(int row, int column) const { return QColor(cellAt(row, column).fg); }

QString TComTerminal::ScreenText() const
{
    QStringList lines;
    for (const Line &l : m_scrollback) {
        std::vector<char32_t> chars;
        for (const Cell &c : l)
            chars.push_back(c.ch);
        lines << lineText(chars);
    }
    for (int r = 0; r < Rows; ++r)
        lines << RowText(r);
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.join('\n');
}

void TComTerminal::updateScrollBars()
{
    const QFontMetrics fm(font());
    const int lineH = fm.height();
    const int visible = lineH > 0 ? viewport()->height() / lineH : Rows;
    const int total = int(m_scrollback.size()) + Rows;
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
    QPainter p(viewport());
    p.setFont(font());
    const QFontMetrics fm(font());
    const int lineH = fm.height();
    const int charW = fm.horizontalAdvance(QLatin1Char('M'));
    const int first = verticalScrollBar()->value();
    const int total = int(m_scrollback.size()) + Rows;
    const int visible = lineH > 0 ? viewport()->height() / lineH + 1 : Rows;
    const int x0 = -horizontalScrollBar()->value();
    for (int i = 0; i < visible && first + i < total; ++i) {
        const int index = first + i;
        const int y = i * lineH;
        for (int c = 0; c < Columns; ++c) {
            Cell cell;
            if (index < int(m_scrollback.size())) {
                const Line &l = m_scrollback[size_t(index)];
                if (c < int(l.size()))
                    cell = l[size_t(c)];
            } else {
                cell = cellAt(index - int(m_scrollback.size()), c);
            }
            const QRect r(x0 + c * charW, y, charW, lineH);
            if (cell.bg != qRgb(0, 0, 0))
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
    if (WriteHook)
        WriteHook(bytes);
    else if (m_port->Connected())
        m_port->Write(bytes);
}

void TComTerminal::keyPressEvent(QKeyEvent *e)
{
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
        if (e->key() >= Qt::Key_F1 && e->key() <= Qt::Key_F12)
            key = VTermKey(VTERM_KEY_FUNCTION(e->key() - Qt::Key_F1 + 1));
        break;
    }
    if (key != VTERM_KEY_NONE) {
        m_typing = true;
        vterm_keyboard_key(m_vt, key, mod);
        m_typing = false;
        return;
    }
    const QByteArray bytes = ToCp1252(e->text());
    if (bytes.isEmpty()) {
        QAbstractScrollArea::keyPressEvent(e);
        return;
    }
    // Control characters and 8-bit characters go out as they are.
    sendTyped(bytes);
}

} // namespace platform
