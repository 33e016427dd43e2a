// The head of an HTTP answer as curl hands its lines over: any bytes, cut
// into lines at each line feed, are read without running past them; a
// complete head has a status of at most three digits, fields without a line
// feed, a blank name or blanks at their ends, a length that is -1 or not
// negative, and nothing read after it changes it. Its length is the one
// every Content-Length field says, or the head is broken; a head with a
// Transfer-Encoding is broken unless it says "chunked" alone.

#include "FuzzSupport.h"

#include "common/fetch/HeadReader.h"

#include <QUrl>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    fetch::HeadReader reader;
    reader.Start(QUrl(QStringLiteral("http://example.test/")));
    fetch::Head complete;
    int completions = 0;
    for (qsizetype from = 0; from < bytes.size();) {
        const QByteArrayView rest = bytes.sliced(from);
        const qsizetype feed = rest.indexOf('\n');
        const qsizetype n = feed < 0 ? rest.size() : feed + 1;
        if (reader.Take(rest.first(n))) {
            ++completions;
            complete = reader.Read();
        }
        from += n;
    }
    FUZZ_CHECK(completions <= 1);
    FUZZ_CHECK(reader.Complete() == (completions == 1));
    if (reader.Complete()) {
        const fetch::Head &head = reader.Read();
        FUZZ_CHECK(head.status >= 0 && head.status <= 999);
        FUZZ_CHECK(head.status < 100 || head.status > 199);
        FUZZ_CHECK(head.contentLength >= -1);
        FUZZ_CHECK(head.fields.size() == complete.fields.size() && head.status == complete.status);
        FUZZ_CHECK(!reader.Broken() || head.contentLength == -1);
        for (const QByteArray &length : head.Fields("Content-Length")) {
            if (!reader.Broken())
                FUZZ_CHECK(length.trimmed().split(',').first().trimmed().toLongLong() == head.contentLength);
        }
        const QList<QByteArray> codings = head.Fields("Transfer-Encoding");
        if (!reader.Broken() && !codings.isEmpty()) {
            FUZZ_CHECK(head.Fields("Content-Length").isEmpty());
            int chunked = 0;
            for (const QByteArray &field : codings) {
                for (const QByteArray &entry : field.split(',')) {
                    const QByteArray coding = entry.trimmed().toLower();
                    FUZZ_CHECK(coding.isEmpty() || coding == "chunked");
                    chunked += coding == "chunked" ? 1 : 0;
                }
            }
            FUZZ_CHECK(chunked == 1);
        }
        for (const auto &[name, value] : head.fields) {
            FUZZ_CHECK(!name.isEmpty());
            FUZZ_CHECK(!name.contains('\n') && !value.contains('\n'));
            FUZZ_CHECK(value == value.trimmed() && name == name.trimmed());
        }
    }
    return 0;
}
