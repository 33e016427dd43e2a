#pragma once

#include "platform/ComPort.h"
#include "platform/TerminalScreen.h"

#include <QAbstractScrollArea>
#include <QColor>

#include <functional>

namespace platform {

// The terminal on the port: a VT100/ANSI screen (libvterm does the escape
// sequences), white on black, that shows what the port receives while it is
// bound, sends typed keys (no local echo), and takes the program's own
// coloured progress texts through WriteStr. Lines that scroll off the top are
// kept for the scroll bar.
class TComTerminal : public QAbstractScrollArea, public ComLink {
    Q_OBJECT
public:
    explicit TComTerminal(QWidget *parent = nullptr);
    ~TComTerminal() override;

    // Opens or closes the port it is attached to.
    bool Connected() const;
    bool SetConnected(bool on);

    // Shows text as if it had been received (escape sequences included).
    void WriteStr(const QByteArray &text);
    // Colour of the text written from now on (received text included, until an
    // escape sequence changes it).
    void SetTextColor(const QColor &c);
    QColor TextColor() const { return m_color; }
    void ClearScreen();

    // Typed keys (and the key sequences of the emulation) while the terminal
    // is bound to a port. The program sets its raw writer here, so that keys
    // obey the same rules as every raw write; unset, they go straight to the
    // open port. Answers the emulation would give to a query of its own
    // (device attributes, cursor position) are never sent.
    std::function<void(const QByteArray &)> WriteHook;

    bool AppendLF = false; // a line feed after every received carriage return
    int Rows = 25;
    int Columns = 90;
    void SetSize(int rows, int columns);

    // Font size in points.
    void SetFontSize(int points);

    // Screen contents for tests and copying: the scrolled-off lines and the
    // screen's rows, trailing blanks cut, lines joined with '\n'; trailing
    // empty lines are dropped.
    QString ScreenText() const;
    // One visible row of the screen (0 = top), trailing blanks cut.
    QString RowText(int row) const;
    // Foreground colour of one screen cell (row, column from 0).
    QColor CellColor(int row, int column) const;

    void RxTake(const char *data, int size) override;

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    void feed(QByteArrayView text, bool appendLF = false);
    // While the terminal is hidden (the hub is open), received text is kept as
    // it came and goes through the emulation when the terminal is shown or
    // read, or when kPendingLimit bytes have gathered: the screen ends up the
    // same, without parsing every record that arrives unseen.
    void parsePending();
    static constexpr qsizetype kPendingLimit = 16 * 1024;
    QByteArray m_pending;
    void sendTyped(const QByteArray &bytes);
    void updateScrollBars();

    TerminalScreen m_term{Rows, Columns};
    QColor m_color = colors::kWhite;
};

} // namespace platform
