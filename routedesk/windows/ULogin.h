#pragma once

#include <QDialog>
#include <QMetaObject>
#include <QString>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class TMultiLang;

// The login dialog of the Routedesk library: the user ID and the secret of
// the service, typed or taken from the clipboard text that the service's
// profile page offers.
class TFLogin : public QDialog {
    Q_OBJECT
public:
    // `translator` (the library window's, if any) translates the dialog.
    explicit TFLogin(QWidget *parent = nullptr, TMultiLang *translator = nullptr);
    ~TFLogin() override;

    QLabel *LNote1 = nullptr;
    QLabel *LNote2 = nullptr;
    QFrame *Bevel1 = nullptr;
    QLabel *LHeading = nullptr;
    QLabel *LUserID = nullptr;
    QLabel *LSecret = nullptr;
    QLineEdit *EUserID = nullptr;
    QLineEdit *ESecret = nullptr;
    // The service's addresses (https preferred; http warns).
    QFrame *Bevel2 = nullptr;
    QLabel *LAddresses = nullptr;
    QLabel *LScriptAddress = nullptr;
    QLabel *LWebAddress = nullptr;
    QLineEdit *EServiceScriptAddress = nullptr;
    QLineEdit *EServiceWebAddress = nullptr;
    QLabel *LPlainWarning = nullptr;
    QPushButton *OKBtn = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *CancelBtn = nullptr;

    void FormCreate();
    void FormPaint();
    void JvClipboardMonitor1Change();
    void CancelBtnClick();
    void Button1Click();
    // Takes the user ID and the secret from a login text on the clipboard.
    void ReadClipboardLogin();
    // "OK": stores the typed addresses; false (with a message) while one of
    // them is neither empty nor an http or https address.
    bool SaveServiceAddresses();
    // Shows the warning while an address is plain http.
    void ShowAddressWarning();

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QMetaObject::Connection m_clipboardMonitor;
    TMultiLang *m_translator;
    bool m_reading = false;
    bool m_readQueued = false;
    QString m_refusedText;
};

namespace routedesk {
// The look both windows share: fixed dialog frame of the given client size,
// white, font Tahoma.
void ShapeDialog(QDialog *dialog, const QString &caption, QSize clientSize);
// The values that the dialog's edits held at its most recent paint.
QString &SavedUserID();
QString &SavedSecret();
} // namespace routedesk
