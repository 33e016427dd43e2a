#pragma once

#include "routedesk/model/FileSorting.h"
#include "routedesk/model/ServiceClient.h"
#include "ULogin.h"

#include <QDialog>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TMultiLang;
namespace routedesk { class SecretStore; }

// The exchange window of the Routedesk library: the WPL files stored under
// the user's account, with download, upload, delete and the web editor. One
// window per call of the library, shown modally.
class TFRoutedesk : public QDialog {
    Q_OBJECT
public:
    // `secrets` keeps the login's secret; it outlives the window.
    explicit TFRoutedesk(routedesk::SecretStore &secrets, QWidget *parent = nullptr);
    ~TFRoutedesk() override;

    // The caller's text, the caption from the first paint on.
    QString FCaptionText;
    // Full path of the last file a download saved in this window.
    QString FFileName;

    QLabel *Image1 = nullptr;
    QLabel *Label1 = nullptr;
    QToolButton *BDownload = nullptr;
    QToolButton *BUpload = nullptr;
    QToolButton *BEditOnline = nullptr;
    QToolButton *BDelete = nullptr;
    QToolButton *BRefresh = nullptr;
    QCheckBox *ChkAutoOpen = nullptr;
    QPushButton *BLogin = nullptr;
    QTreeWidget *ListView = nullptr;
    QLineEdit *EUserID = nullptr;
    QLineEdit *ESecret = nullptr;
    QPlainTextEdit *MDebug = nullptr;
    // Shown while the script address is plain http.
    QLabel *LPlainAddress = nullptr;
    QTimer *Timer1 = nullptr;
    TMultiLang *MultiLang1 = nullptr;

    void FormCreate();
    void FormPaint();
    void FormClose();
    void Timer1Timer();
    void BRefreshClick();
    void BDownloadClick();
    void BUploadClick();
    void BDeleteClick();
    void BEditOnlineClick();
    void Image1Click();
    void BLoginClick();
    void JvClipboardMonitor1Change();
    void ListViewColumnClick(int column);
    void FormMouseUp(Qt::MouseButton button);

    // One request; the window takes no input until the reply has arrived,
    // then `then` hears it (or the error reply). Over plain http the user is
    // asked once before the secret goes out.
    using ReplyHandler = routedesk::ReplyHandler;
    void HttpGet(const QUrl &url, qint64 replyLimit, ReplyHandler then);
    void HttpPostFile(const QUrl &url, const QString &filePath, ReplyHandler then);
    // Runs `step` once the fetch's callback that asks for it has returned.
    void afterFetch(std::function<void()> step);

    // A request is running.
    bool Busy() const { return m_busy > 0; }
    // The login dialog while it is shown.
    TFLogin *LoginDialog() const { return m_login; }

    void done(int result) override;

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    // The window's own title, translated, before the caller's text.
    QString m_ownTitle;
    routedesk::SecretStore &m_secrets;

    void buildControls();
    // Reads the addresses again and shows the plain-http warning by them.
    void refreshAddresses();
    void layoutControls();
    void restoreStoredValues();
    void storeValues();
    void log(const QString &line);
    void setActionsEnabled(bool on);
    bool takeSelectedFile(QString &id, QString &title);
    void showRows(const QList<routedesk::FileRow> &rows);
    void sortList();
    void bringToFront();
    void beginRequest();
    void endRequest();
    void listArrived(const QString &reply);
    void downloadArrived(const QString &title, const QString &reply);
    QString tr8(const char *text);
    QUrl requestUrl(const char *script, const QString &id = QString()) const;
    // False when the user declined to send the secret unencrypted.
    bool secretMayTravel(const QUrl &url);

    routedesk::ServiceAddresses m_addresses;
    QMetaObject::Connection m_clipboardMonitor;
    QPointer<TFLogin> m_login;
    int m_busy = 0;
};

// The window of the latest call (null outside a call).
extern TFRoutedesk *FRoutedesk;

namespace routedesk {
// The list's order, kept for the library's lifetime.
SortState &ListSort();
// The next paint of an exchange window is its first.
bool &FirstPaint();
// Plain-http script addresses the user agreed to send the secret to, for the
// library's lifetime.
QStringList &PlainAddressesConfirmed();
// The question before the secret goes out over plain http.
inline constexpr const char *kPlainAddressQuestion =
    "The service address %1 is not encrypted (http).\nYour user ID and secret would travel readable by anyone "
    "on the way.\n\nSend them anyway?";
} // namespace routedesk
