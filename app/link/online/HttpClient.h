#pragma once

#include <QNetworkProxy>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;

// One HTTP client of the online versions window. A fetch is synchronous: it
// processes events until the transfer ends and is aborted when the program
// closes. The document is handed to the receive stream that a receiver of
// DocBegin sets (connected directly: the fetch waits for it).
namespace online {

class HttpClient : public QObject {
    Q_OBJECT
public:
    explicit HttpClient(QObject *parent = nullptr);
    ~HttpClient() override;

    QUrl URL;
    // Basic authentication, sent only to the scheme, host and port of
    // AuthOrigin (never on a redirect elsewhere) and only with a user name.
    QString Username, Password;
    QUrl AuthOrigin;
    // The proxy (NoProxy: direct).
    void SetProxy(const QNetworkProxy &proxy);

    // Filled at the start of each document.
    QString DocName;          // safe file name of the document
    QString ContentType;
    qint64 ContentLength = 0;
    int StatusCode = 0;
    QUrl FinalUrl;
    QIODevice *RcvdStream = nullptr;    // set by a receiver of DocBegin; not owned

    // True when the document arrived whole with a 2xx status.
    bool Get();
    void Abort();
    bool Busy() const { return m_reply != nullptr; }

signals:
    // A document begins (its fields are filled), `length` more bytes of it
    // went to RcvdStream, it ended.
    void DocBegin();
    void DocData(qint64 length);
    void DocEnd();

private:
    bool fetchOnce(const QUrl &url, QUrl &redirect);
    std::unique_ptr<QNetworkAccessManager> m_manager;
    QNetworkReply *m_reply = nullptr;
    bool m_aborted = false;
    QByteArray m_buffer;
};

} // namespace online
