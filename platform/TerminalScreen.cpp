#include "TerminalScreen.h"

#include "Cp1252.h"

#include <QStringList>

#include <algorithm>

#include <vterm.h>

namespace platform {

struct TerminalScreenCallbacks {
    static int damage(VTermRect, void *user)
    {
        auto *t = static_cast<TerminalScreen *>(user);
        if (t->OnChanged)
            t->OnChanged();
        return 1;
    }
    static int pushLine(int cols, const VTermScreenCell *cells, void *user)
    {
        auto *t = static_cast<TerminalScreen *>(user);
        TerminalScreen::Line line(static_cast<size_t>(std::max(0, cols)));
        for (int i = 0; i < cols; ++i) {
            line[size_t(i)].ch = cells[i].chars[0] ? char32_t(cells[i].chars[0]) : U' ';
            line[size_t(i)].fg = t->toRgb(&cells[i].fg, true);
            line[size_t(i)].bg = t->toRgb(&cells[i].bg, false);
        }
        t->m_scrollback.push_back(std::move(line));
        while (t->m_scrollback.size() > size_t(TerminalScreen::kScrollbackLines))
            t->m_scrollback.pop_front();
        return 1;
    }
    static void output(const char *s, size_t len, void *user)
    {
        auto *t = static_cast<TerminalScreen *>(user);
        if (t->m_keyOutput)
            t->m_keyOutput->append(s, qsizetype(len));
    }
};

namespace {
const VTermScreenCallbacks kScreenCallbacks = {
    TerminalScreenCallbacks::damage, nullptr, nullptr, nullptr, nullptr, nullptr,
    TerminalScreenCallbacks::pushLine, nullptr,
};

QString lineText(const std::vector<char32_t> &chars)
{
    QString s = QString::fromUcs4(chars.data(), qsizetype(chars.size()));
    while (s.endsWith(' '))
        s.chop(1);
    return s;
}
} // namespace

namespace {
// A double-width line on a screen one column wide leaves the cursor no room:
// libvterm puts it at column -1, and the next erase writes outside the screen.
constexpr int kMinColumns = 2;
} // namespace

TerminalScreen::TerminalScreen(int rows, int columns)
    : m_rows(std::max(1, rows))
    , m_columns(std::max(kMinColumns, columns))
{
    m_vt = vterm_new(m_rows, m_columns);
    // The screen takes UTF-8; Receive() converts the port's 8-bit text.
    vterm_set_utf8(m_vt, 1);
    vterm_output_set_callback(m_vt, &TerminalScreenCallbacks::output, this);
    m_screen = vterm_obtain_screen(m_vt);
    vterm_screen_set_callbacks(m_screen, &kScreenCallbacks, this);
    vterm_screen_set_damage_merge(m_screen, VTERM_DAMAGE_SCROLL);
    VTermColor fg, bg;
    vterm_color_rgb(&fg, uint8_t(colors::kWhite.red()), uint8_t(colors::kWhite.green()), uint8_t(colors::kWhite.blue()));
    vterm_color_rgb(&bg, uint8_t(colors::kBlack.red()), uint8_t(colors::kBlack.green()), uint8_t(colors::kBlack.blue()));
    vterm_state_set_default_colors(vterm_obtain_state(m_vt), &fg, &bg);
    vterm_screen_reset(m_screen, 1);
    // REP repeats the last glyph printed; before the first one libvterm's is
    // zero wide and the repetition never ends. The guard drops REP until then;
    // a space printed here and cleared by a second reset makes sure.
    vterm_input_write(m_vt, " ", 1);
    vterm_screen_reset(m_screen, 1);
}

TerminalScreen::~TerminalScreen() { vterm_free(m_vt); }

void TerminalScreen::Receive(QByteArrayView text, bool appendLF)
{
    if (text.isEmpty())
        return;
    // What the boards send and the program writes is Windows-1252 (umlauts,
    // degree sign, euro); every byte becomes one whole character, so chunks
    // convert on their own.
    QString received = FromCp1252(text);
    if (appendLF)
        received.replace(u'\r', QStringLiteral("\r\n"));
    const QByteArray utf8 = m_input.Pass(received);
    vterm_input_write(m_vt, utf8.constData(), size_t(utf8.size()));
    vterm_screen_flush_damage(m_screen);
}

void TerminalScreen::SetSize(int rows, int columns)
{
    m_rows = std::max(1, rows);
    m_columns = std::max(kMinColumns, columns);
    vterm_set_size(m_vt, m_rows, m_columns);
    // libvterm 0.1.4 leaves three things outside the new size, where it then
    // reads and writes past its tables: scroll margins (a region from row 20
    // on a screen of 10 rows), a saved cursor, and the cursor when fewer rows
    // push the lines down to the last written one off the top (it moves up as
    // far, past the first row when it stood higher). The margins go back to
    // the whole screen, as in xterm, and the cursor, saved and current, stays
    // on the screen.
    VTermPos cursor;
    vterm_state_get_cursorpos(vterm_obtain_state(m_vt), &cursor);
    if (cursor.row < 0 || m_input.ResizeNeedsRepair()) {
        QByteArray repair = m_input.Interrupt();
        repair += "\x1b[r\x1b[s\x1b[" + QByteArray::number(std::max(0, cursor.row) + 1) + ';'
            + QByteArray::number(cursor.col + 1) + "H\x1b" "7";
        vterm_input_write(m_vt, repair.constData(), size_t(repair.size()));
        vterm_screen_flush_damage(m_screen);
    }
}

QRgb TerminalScreen::toRgb(const void *color, bool foreground) const
{
    VTermColor c = *static_cast<const VTermColor *>(color);
    if (VTERM_COLOR_IS_DEFAULT_FG(&c) && foreground)
        return Cell().fg;
    if (VTERM_COLOR_IS_DEFAULT_BG(&c) && !foreground)
        return Cell().bg;
    vterm_screen_convert_color_to_rgb(m_screen, &c);
    return qRgb(c.rgb.red, c.rgb.green, c.rgb.blue);
}

TerminalScreen::Cell TerminalScreen::CellAt(int row, int column) const
{
    Cell cell;
    if (row < 0 || column < 0 || row >= m_rows || column >= m_columns)
        return cell;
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

QString TerminalScreen::RowText(int row) const
{
    std::vector<char32_t> chars;
    for (int c = 0; c < m_columns; ++c)
        chars.push_back(CellAt(row, c).ch);
    return lineText(chars);
}

QString TerminalScreen::ScreenText() const
{
    QStringList lines;
    for (const Line &l : m_scrollback) {
        std::vector<char32_t> chars;
        for (const Cell &c : l)
            chars.push_back(c.ch);
        lines << lineText(chars);
    }
    for (int r = 0; r < m_rows; ++r)
        lines << RowText(r);
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.join('\n');
}

QByteArray TerminalScreen::KeyBytes(int vtermKey, int vtermModifiers)
{
    QByteArray out;
    m_keyOutput = &out;
    vterm_keyboard_key(m_vt, VTermKey(vtermKey), VTermModifier(vtermModifiers));
    m_keyOutput = nullptr;
    return out;
}

} // namespace platform
