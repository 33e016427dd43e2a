#pragma once

#include "common/fetch/FetchPolicy.h"
#include "common/fetch/Transfer.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

// How the program talks to the maker's file server.
namespace online {

inline const QByteArray kUserAgent = QByteArrayLiteral("Skyvane-Tool");
inline const QByteArray kAcceptList = QByteArrayLiteral("image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/pdf, */*");
// Redirects followed per fetch.
constexpr int kMaxRedirects = 10;
// The version list and the firmware notice: small texts.
inline constexpr fetch::Limits kDocumentLimits{1 * fetch::kMiB, 60000};
// Anything the version list may name: a firmware file, or a tool installer,
// the largest of them and well past 16 MiB. It goes to a file as it comes.
inline constexpr fetch::Limits kDownloadLimits{256 * fetch::kMiB, 600000};

// What one kind of fetch may take, and where its redirects may lead.
struct FetchRules {
    fetch::Limits limits;
    // Never from https down to plain http, where anyone on the path could
    // change the file.
    bool keepHttps = false;
};
// The version list names what is flashed or run, the notice what the user is
// told of a board's firmware: asked for by https, neither comes over http.
inline constexpr FetchRules kDocumentFetch{kDocumentLimits, true};
// A file to flash or to run. The version list may name it by http or https
// address; one named by https stays on https through its redirects.
inline constexpr FetchRules kDownloadFetch{kDownloadLimits, true};

// Agent, accept list, no-cache, the redirects followed.
void PrepareRequest(fetch::Request &request);

// Same scheme, host and port (default ports filled in).
using fetch::SameOrigin;

// The file name of a Content-Disposition header (filename* before filename),
// empty when it names none.
QString DispositionFileName(const QByteArray &header);

// The name a document is saved under in "Downloads" and shown: the last path
// component of the reported name, without hidden characters (controls,
// direction marks, line breaks, every format character: see
// platform/HiddenCharacters.h), cut to at most 120 bytes (a short
// extension kept), and with no point or blank at either end, after the cut
// too (no hidden names); an empty result falls back to the URL's last
// segment, else "download".
QString SafeDocumentName(const QString &reported, const QUrl &url);

// A PDF document whose name has no point gets ".pdf".
QString WithPdfExtension(const QString &name, const QString &contentType);

// Addresses from the downloaded files are opened only when they are web pages.
bool IsOpenableAddress(const QString &address);

} // namespace online
