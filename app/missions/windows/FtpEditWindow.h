#pragma once

#include <QDialog>

class QPlainTextEdit;
class TFFTPServer;

// The settings-file editor: a memo over the whole window; closing asks the
// FTP window whether it may.
class TEditWindow : public QDialog {
public:
    explicit TEditWindow(TFFTPServer *owner);
    QPlainTextEdit *Memo = nullptr;

    void done(int r) override;

private:
    TFFTPServer *m_owner;
};
