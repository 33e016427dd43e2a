#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QRgb>
#include <QString>

#include "Colors.h"
#include "TerminalInputGuard.h"

#include <deque>
#include <functional>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace platform {

// The screen of the port's terminal without its window: a VT100/ANSI screen
// (libvterm does the escape sequences), white on black, fed with the port's
// 8-bit text. Lines that scroll off the top are kept, up to kScrollbackLines.
class TerminalScreen {
public:
    struct Cell {
        char32_t ch = U' ';
        QRgb fg = colors::kWhite.rgb();
        QRgb bg = colors::kBlack.rgb();
    };
    using Line = std::vector<Cell>;
    static constexpr int kScrollbackLines = 2000;

    TerminalScreen(int rows, int columns);
    ~TerminalScreen();
    TerminalScreen(const TerminalScreen &) = delete;
    TerminalScreen &operator=(const TerminalScreen &) = delete;

    // Windows-1252 text as received (escape sequences included); with
    // `appendLF` a line feed follows every carriage return.
    void Receive(QByteArrayView text, bool appendLF = false);
    void SetSize(int rows, int columns);
    int Rows() const { return m_rows; }
    int Columns() const { return m_columns; }

    // One cell of the screen (row, column from 0); a blank outside it.
    Cell CellAt(int row, int column) const;
    const std::deque<Line> &Scrollback() const { return m_scrollback; }
    void ClearScrollback() { m_scrollback.clear(); }
    // One screen row, trailing blanks cut; the scrolled-off lines and the
    // rows, joined with '\n', trailing empty lines dropped.
    QString RowText(int row) const;
    QString ScreenText() const;

    // The bytes a key sends (a libvterm key and modifier set). Answers the
    // emulation would give to a query in the received text are never sent.
    QByteArray KeyBytes(int vtermKey, int vtermModifiers);

    // Runs when the screen's contents changed.
    std::function<void()> OnChanged;

private:
    friend struct TerminalScreenCallbacks;
    QRgb toRgb(const void *color, bool foreground) const;

    TerminalInputGuard m_input;
    VTerm *m_vt = nullptr;
    VTermScreen *m_screen = nullptr;
    int m_rows;
    int m_columns;
    std::deque<Line> m_scrollback;
    // Set while a key is translated: the emulation's output is then the key.
    QByteArray *m_keyOutput = nullptr;
};

} // namespace platform
