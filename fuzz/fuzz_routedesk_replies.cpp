// The Route-Desk service's replies and the clipboard's login text: every
// reply splits and parses without running past its text, a proposed file
// name never leaves its folder, and an editor page stays on the web site.

#include "FuzzSupport.h"

#include "routedesk/model/LoginText.h"
#include "routedesk/model/ServiceClient.h"
#include "routedesk/model/ServiceReplies.h"
#include "routedesk/model/WplFiles.h"

namespace {

// Any title, even control characters or path pieces, must become a name ending in ".wpl" with at
// least one character before it, no separator, quote or control character, and no leading point.
void checkName(const QString &title)
{
    const QString name = routedesk::ProposedFileName(title);
    FUZZ_CHECK(name.endsWith(QLatin1String(".wpl")) && name.size() > 4);
    FUZZ_CHECK(!name.contains(u'/') && !name.contains(u'\\') && !name.contains(u'"'));
    FUZZ_CHECK(!name.startsWith(u'.'));
    for (QChar c : name)
        FUZZ_CHECK(c.unicode() >= 32 && c.unicode() != 0x7f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // The first line doubles as the reply's content type.
    const qsizetype eol = bytes.indexOf('\n');
    // Without a line break the content type is empty; otherwise it is the bytes before the first
    // '\n', while the whole input remains the body.
    const QString text = routedesk::ReplyText(bytes, eol < 0 ? QByteArray() : bytes.left(eol));

    const QStringList elements = routedesk::SplitElements(text);
    FUZZ_CHECK(elements.size() <= text.size() + 1);

    const routedesk::ListReply list = routedesk::ParseListReply(text);
    if (list.result == routedesk::ListReply::Ok) {
        // An accepted list holds four elements per row plus one, so two rows mean nine elements.
        FUZZ_CHECK(list.rows.size() * 4 + 1 == elements.size());
        for (const routedesk::FileRow &row : list.rows)
            checkName(row.title);
    }
    const routedesk::DownloadReply download = routedesk::ParseDownloadReply(text);
    // An accepted download gives one element per line plus one.
    if (download.result == routedesk::DownloadReply::Ok)
        FUZZ_CHECK(download.lines.size() + 1 == elements.size());
    (void)routedesk::DownloadFileBytes(download.lines);

    const routedesk::ServiceAddresses site{QStringLiteral("http://scripts.example"),
                                           QStringLiteral("https://desk.example")};
    if (const auto path = routedesk::EditPagePath(text)) {
        const QUrl page = routedesk::WebPageUrl(site, *path);
        // A page built from any text stays on the https desk host at its default port; only an
        // invalid URL escapes the check.
        FUZZ_CHECK(!page.isValid() || (page.host() == QLatin1String("desk.example") && page.port() == -1
                                       && page.scheme() == QLatin1String("https")));
    }

    if (const auto login = routedesk::ParseLoginText(text)) {
        FUZZ_CHECK(routedesk::FieldCount(text) == 3);
        // Login text counts only with exactly three fields, and neither part keeps a ':'.
        FUZZ_CHECK(!login->userId.contains(u':') && !login->secret.contains(u':'));
    }
    const QUrl request = routedesk::RequestUrl(site, QStringLiteral("get_wpl.php"), text, text, text);
    FUZZ_CHECK(request.isValid() && request.host() == QLatin1String("scripts.example"));
    // The input fills all three query values, yet the host stays put and only two '&' join them,
    // so no parameter is added.
    FUZZ_CHECK(request.query(QUrl::FullyEncoded).count(u'&') == 2);

    // The raw text is tried as a title too.
    checkName(text);
    (void)routedesk::UploadFormBody(routedesk::UploadText(bytes, text));
    return 0;
}
