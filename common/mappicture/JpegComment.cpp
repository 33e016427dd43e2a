/*
 * Finds and rewrites a JPEG's comment segment by walking segment headers from just past the
 * two-byte start marker. Reading returns the first comment met; writing puts a fresh comment at
 * offset 2 and drops only a comment that stood exactly there, so a later read finds the new one
 * first.
 */
#include "JpegComment.h"

#include "platform/Cp1252.h"

#include <algorithm>

namespace nav {

namespace {

constexpr std::uint8_t kMarker = 0xFF, kComment = 0xFE;

int byteAt(QByteArrayView b, qsizetype i) { return std::uint8_t(b[i]); }
int wordAt(QByteArrayView b, qsizetype i) { return byteAt(b, i) << 8 | byteAt(b, i + 1); }
bool isComment(QByteArrayView b, qsizetype i) { return byteAt(b, i) == kMarker && byteAt(b, i + 1) == kComment; }

} // namespace

QString ReadJpegComment(QByteArrayView jpeg)
{
    qsizetype at = 2;
    // Marker, length, data: the walk goes on through the scan data by the
    // same rule, as the files' other readers do.
    while (at + 2 <= jpeg.size()) {
        if (isComment(jpeg, at)) {
            at += 2;
            if (at + 2 > jpeg.size())
                return QString();
            // The length word counts its own two bytes; the slice is clamped to the bytes left, so
            // a cut-off segment gives what remains and a length below 2 gives no bytes.
            const qsizetype length = wordAt(jpeg, at) - 2;
            at += 2;
            QByteArrayView text = jpeg.sliced(at, std::clamp<qsizetype>(length, 0, jpeg.size() - at));
            text = text.first(std::min<qsizetype>(text.size(), kCommentReadLimit));
            const qsizetype zero = text.indexOf('\0');
            return platform::FromCp1252(zero < 0 ? text : text.first(zero));
        }
        if (at + 4 > jpeg.size())
            break;
        const int length = wordAt(jpeg, at + 2);
        // A length below 2 would not move on.
        if (length < 2)
            break;
        // Example: an FF E0 segment at 2 with length 16 moves the walk to 20.
        at += 2 + length;
    }
    return QString::fromLatin1(kNoComment);
}

QByteArray WriteJpegComment(QByteArrayView jpeg, const QString &text)
{
    const QByteArray bytes = platform::ToCp1252(text).left(kCommentWriteLimit);
    // Adds the two length bytes and the trailing zero: "abc" gives 6, and the write limit keeps
    // the value within 65535.
    const int length = int(bytes.size()) + 3;
    QByteArray out;
    out.reserve(jpeg.size() + length + 2);
    // Bytes too few for a start marker get one.
    out.append(jpeg.size() >= 2 ? jpeg.first(2) : QByteArrayView("\xFF\xD8", 2));
    out.append(char(kMarker)).append(char(kComment));
    out.append(char(length >> 8)).append(char(length & 0xFF));
    out.append(bytes).append('\0');
    qsizetype rest = 2;
    if (jpeg.size() >= 6 && isComment(jpeg, 2))
        rest = std::min<qsizetype>(jpeg.size(), 4 + wordAt(jpeg, 4));
    if (rest < jpeg.size())
        out.append(jpeg.sliced(rest));
    return out;
}

} // namespace nav
