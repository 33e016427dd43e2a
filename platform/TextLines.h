#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Text files as editors leave them: a UTF-8 byte order mark in front (it
// says only how the text is coded, and is no text), and lines that end in
// LF, CR LF or, from old Macintosh editors, a CR alone. Every reader of the
// program's text files reads each of these as the same file with LF line
// ends and no mark.
namespace platform {

inline constexpr QByteArrayView kUtf8ByteOrderMark("\xEF\xBB\xBF");

// Why a text cannot be read as the program's text files are, told by its
// first bytes: a byte order mark of UTF-16 (or UTF-32, which begins alike)
// says every character takes two bytes or more, which read a byte at a time
// would give names and values full of NULs, and written back would be lost.
// Empty when the text is of 8-bit characters.
QString TextCodingFault(QByteArrayView start);

// The text without a byte order mark in front.
QByteArrayView WithoutByteOrderMark(QByteArrayView text);

// The line end of a text, told by its first: '\r' when that is a CR (or a
// row of them) that no LF follows, '\n' otherwise (LF, CR LF, or no line
// end at all). Within a file of LF line ends a CR is a character of its line;
// in one of CR line ends, a LF or a CR LF ends a line too, so that no line
// holds a line end and the lines read back as they were when written with LF.
char LineEndOf(QByteArrayView text);

// The lines of a text without their line ends (and without the CR of a
// CR LF) after a byte order mark, at the line ends LineEndOf tells. The end of the last line closes it:
// nothing follows it.
QList<QByteArray> TextLines(QByteArrayView text);

// A text file's characters: UTF-8 after a UTF-8 byte order mark (the mark
// says so, and is left out), Windows-1252 otherwise, the coding of the
// program's own files, and also when the bytes after a mark are no UTF-8.
QString FileText(QByteArrayView file);

// Whether FileText reads `file` as UTF-8.
bool IsMarkedUtf8(QByteArrayView file);

// `bytes` as UTF-8; nothing when they are no UTF-8.
std::optional<QString> Utf8Text(QByteArrayView bytes);

// TextLines of a file, each line in the file's coding (FileText's rule).
QStringList FileTextLines(QByteArrayView file);

} // namespace platform
