#pragma once

#include <QNetworkProxy>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;

// One HTTP client of the online versions window. A fetch is synchronous: it
// processes events until the transfer ends and is aborted when the program
// closes. The document is handed to the receive stream that DocBegin sets.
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
    QIODevice *RcvdStream = nullptr;    // set by OnDocBegin; not owned

    std::function<void()> OnDocBegin;
    std::function<void(qint64 length)> OnDocData;
    std::function<void()> OnDocEnd;

    // True when the document arrived whole with a 2xx status.
    bool Get();
    void Abort();
    bool Busy() const { return m_reply != nullptr; }

private:
    bool fetchOnce(const QUrl &url, QUrl &redirect);
    std::unique_ptr<QNetworkAccessManager> m_manager;
    QNetworkReply *m_reply = nullptr;
    bool m_aborted = false;
    QByteArray m_buffer;
};

} // namespace online
