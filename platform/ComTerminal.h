#pragma once

#include "ComPort.h"

#include <QColor>
#include <QPlainTextEdit>

namespace platform {

// The terminal on the port: shows what the port receives while it is bound,
// writes typed keys raw to the port, and takes the program's own coloured
// progress texts through WriteStr.
class TComTerminal : public QPlainTextEdit, public ComLink {
    Q_OBJECT
public:
    explicit TComTerminal(QWidget *parent = nullptr);
    ~TComTerminal() override;

    // Binds the terminal to a port (nullptr detaches it).
    void SetComPort(TComPort *port);
    TComPort *ComPort() const { return m_port; }

    // Opens or closes the port it is attached to.
    bool Connected() const;
    bool SetConnected(bool on);

    // Shows text as if it had been received (escape sequences included).
    void WriteStr(const QByteArray &text);
    void SetTextColor(const QColor &c) { m_color = c; }
    QColor TextColor() const { return m_color; }
    void ClearScreen();

    bool AppendLF = false; // a line feed after every received carriage return
    int Rows = 24;
    int Columns = 96;
    void SetSize(int rows, int columns) { Rows = rows; Columns = columns; }

    // Plain text of the screen, for tests and copying.
    QString ScreenText() const { return toPlainText(); }

    void RxBuf(const char *data, int size) override;

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void put(const QByteArray &bytes);

    TComPort *m_port = nullptr;
    QColor m_color = Qt::white;
};

} // namespace platform
