/*
 * Shows a text file in a modal editor dialog and lets the owner window decide, at each close,
 * whether and how it is saved. EditTextFile reads the file whole, shows its lines each ending in a
 * newline, and records on the dialog whether the file was marked UTF-8. Every close of the dialog
 * goes through TEditWindow::done, which asks EditWindowCloseQuery and stays open when that
 * refuses. The dialog's "utf8" and "modalResult" properties carry state between the two methods:
 * modalResult starts at IDCANCEL, becomes IDYES only after a successful save, and is what
 * EditTextFile returns.
 */
#include "FtpEditWindow.h"

#include "UFTPServer.h"

#include "missions/model/MissionsNeeds.h"

#include "platform/Dialogs.h"
#include "platform/Cp1252.h"
#include "platform/FileSave.h"
#include "platform/RegularFile.h"
#include "platform/TextLines.h"
#include "platform/widgets/ProgramControl.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

using missions::Tr;

TEditWindow::TEditWindow(TFFTPServer *owner) : QDialog(owner), m_owner(owner)
{
    setObjectName("EditWindow");
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Memo = new QPlainTextEdit(this);
    Memo->setObjectName("EditMemo");
    QFont font(QStringLiteral("Monospace"), 10);
    font.setStyleHint(QFont::TypeWriter);
    font.setBold(true);
    Memo->setFont(font);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(Memo);
}

void TEditWindow::done(int r)
{
    // Escape, the close button, accept and reject all end here; returning without the base call
    // keeps the dialog open, as when the user cancels or the save fails.
    if (!m_owner->EditWindowCloseQuery(Memo))
        return;
    QDialog::done(r);
}

int TFFTPServer::EditTextFile(const QString &file)
{
    TEditWindow editor(this);
    editor.setWindowTitle(Tr(QStringLiteral("Edit file")));
    editor.setGeometry(geometry());
    // A file not read whole is never shown for editing: saved, the edits
    // would replace what was not read.
    QString why;
    const std::optional<QByteArray> text = platform::ReadTextFileWhole(file, platform::kMaxTextFileBytes, &why);
    if (!text) {
        platform::ShowMessage(this, Tr(QStringLiteral("Can't read %1\n%2")).arg(file, why), Tr(QStringLiteral("ERROR")),
                              platform::MsgIcon::Error);
        // The editor is never shown for a file that could not be read.
        return platform::IDCANCEL;
    }
    QString shown;
    // Each line gets a newline, so the last line shown ends with one too.
    for (const QString &line : platform::FileTextLines(*text))
        shown += line + QLatin1Char('\n');
    editor.Memo->setPlainText(shown);
    // Saved in the coding it was read in.
    editor.setProperty("utf8", platform::IsMarkedUtf8(*text));
    // Cleared after loading, so closing without any edit asks nothing.
    editor.Memo->document()->setModified(false);
    // Stays the result when the dialog is closed unmodified or the answer is No.
    editor.setProperty("modalResult", int(platform::IDCANCEL));
    program::ShowModal(&editor);
    return editor.property("modalResult").toInt();
}

bool TFFTPServer::EditWindowCloseQuery(QPlainTextEdit *memo)
{
    if (!memo->document()->isModified())
        return true;
    const int answer = platform::ShowMessage(this, Tr(QStringLiteral("Save changes to file ?")), Tr(QStringLiteral("INFO")),
                                             platform::MsgIcon::Question, platform::MB_YESNOCANCEL);
    if (answer == platform::IDCANCEL)
        return false;
    if (answer == platform::IDYES) {
        QString text = memo->toPlainText();
        // Adds a final newline, then turns every '\n' into CRLF: "a\nb" becomes "a\r\nb\r\n".
        // Empty text stays empty.
        if (!text.isEmpty() && !text.endsWith('\n'))
            text += '\n';
        text.replace('\n', QStringLiteral("\r\n"));
        // What the file's code page cannot hold is said, never written as '?'.
        const bool utf8 = memo->window()->property("utf8").toBool();
        QString why = utf8 ? QString() : platform::Cp1252TextProblem(text);
        // A UTF-8 file is written back with its byte order mark in front; other text is turned
        // into code page 1252 bytes.
        const QByteArray bytes = utf8 ? platform::kUtf8ByteOrderMark.toByteArray() + text.toUtf8() : platform::ToCp1252(text);
        if (!why.isEmpty() || !platform::SaveFileWhole(FtpListingFile, bytes, &why)) {
            // The edits stay in the window, to be saved again or dropped.
            platform::ShowMessage(memo->window(), Tr(QStringLiteral("Can't write %1\n%2")).arg(FtpListingFile, why), Tr(QStringLiteral("ERROR")),
                                  platform::MsgIcon::Error);
            return false;
        }
        // memo->window() is the editor dialog, so EditTextFile returns IDYES.
        memo->window()->setProperty("modalResult", int(platform::IDYES));
    }
    return true;
}
