#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The comment segment (marker FF FE) of a JPEG stream, found and written by
// walking the stream's segments on its bytes: a decoder drops it, and an
// encoder cannot put it first.
namespace nav {

// What ReadJpegComment answers for a stream without a comment.
inline constexpr const char *kNoComment = "ERROR";
// The reader keeps at most this many bytes of a comment.
inline constexpr int kCommentReadLimit = 255;
// The longest text a comment segment holds (its length counts itself and a zero).
inline constexpr int kCommentWriteLimit = 65532;

// The text of the first comment segment met walking from offset 2, up to its
// first zero byte and at most kCommentReadLimit bytes (Windows-1252);
// kNoComment when the walk finds none. Any bytes are safe: the walk ends at
// the data's end or at a length that cannot be one.
QString ReadJpegComment(QByteArrayView jpeg);

// The stream with `text` as a comment segment right after its start-of-image
// marker; a comment that stood there is replaced, every other byte kept. A
// text longer than kCommentWriteLimit is cut there.
QByteArray WriteJpegComment(QByteArrayView jpeg, const QString &text);

} // namespace nav
