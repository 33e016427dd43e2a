/*
 * A read-only text widget that shows what a port receives and sends typed keys to that port. Bytes
 * from RxBuf and program text from WriteStr both go through put, which filters control bytes,
 * decodes Windows-1252 and appends the text at the end in the current colour. SetComPort adds the
 * terminal as a link on the new port after removing it from the old one, and the destructor
 * detaches it the same way. Key presses reach the port only while it is connected.
 */
#include "ComTerminal.h"

#include "Cp1252.h"

#include <QKeyEvent>
#include <QTextCursor>

namespace platform {

TComTerminal::TComTerminal(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setUndoRedoEnabled(false);
    // QPlainTextEdit drops the oldest lines once there are more than 2000.
    setMaximumBlockCount(2000);
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::black);
    p.setColor(QPalette::Text, Qt::white);
    setPalette(p);
    QFont f("Monospace");
    f.setStyleHint(QFont::TypeWriter);
    setFont(f);
}

TComTerminal::~TComTerminal()
{
    SetComPort(nullptr);
}

void TComTerminal::SetComPort(TComPort *port)
{
    // Binding the same port again returns here, so the link is not removed and added twice.
    if (m_port == port)
        return;
    if (m_port)
        m_port->RemoveLink(this);
    m_port = port;
    if (m_port)
        m_port->AddLink(this);
}

bool TComTerminal::Connected() const { return m_port && m_port->Connected(); }

bool TComTerminal::SetConnected(bool on)
{
    if (!m_port)
        return false;
    if (on)
        return m_port->Open();
    // Closing always reports success; only opening can fail.
    m_port->Close();
    return true;
}

void TComTerminal::WriteStr(const QByteArray &text) { put(text); }

void TComTerminal::ClearScreen() { clear(); }

void TComTerminal::RxBuf(const char *data, int size) { put(QByteArray(data, size)); }

void TComTerminal::put(const QByteArray &bytes)
{
    QByteArray text;
    text.reserve(bytes.size());
    for (char c : bytes) {
        // With AppendLF off, "\r\n" gives "\n"; with it on, it gives "\n\n", because the '\n' that
        // follows is kept as well.
        if (c == '\r') {
            if (AppendLF)
                text.append('\n');
            continue;
        }
        // Any other byte below 0x20 is dropped. Bytes from 0x80 up pass through and are decoded
        // below.
        if (c == '\n' || c == '\t' || static_cast<unsigned char>(c) >= 0x20)
            text.append(c);
    }
    if (text.isEmpty())
        return;
    // A separate cursor moved to the end always appends, wherever the user has clicked.
    QTextCursor cur(document());
    cur.movePosition(QTextCursor::End);
    QTextCharFormat fmt;
    fmt.setForeground(m_color);
    cur.insertText(FromCp1252(text), fmt);
    ensureCursorVisible();
}

void TComTerminal::keyPressEvent(QKeyEvent *e)
{
    // Keys without text, such as arrows and modifiers, give no bytes and go to the base class, as
    // does every key while no port is connected. Characters outside Windows-1252 are sent as '?'.
    const QByteArray bytes = ToCp1252(e->text());
    if (bytes.isEmpty() || !m_port || !m_port->Connected()) {
        QPlainTextEdit::keyPressEvent(e);
        return;
    }
    m_port->Write(bytes);
}

} // namespace platform
