#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Texts from the boards, language files and other 8-bit files are
// Windows-1252. Convert at the border, once.
namespace platform {
QString FromCp1252(QByteArrayView bytes);
// Characters without a Windows-1252 code become '?'.
QByteArray ToCp1252(QStringView text);
// Where the first character without a Windows-1252 code stands; -1 when
// every character has one.
qsizetype FirstOutsideCp1252(QStringView text);
// That character named for a message: "Ł" (U+0141), a hidden one by its
// code alone (it would show as nothing). Empty when every character has a
// code.
QString FirstOutsideCp1252Named(QStringView text);
// What a writer of a Windows-1252 file says of a text it cannot write as it
// stands, instead of writing '?': "The character "Ł" (U+0141) in <what>
// has no code in Windows-1252, the file's character set." Empty when every
// character has a code.
QString Cp1252FileProblem(QStringView text, const QString &what);
// The same for a whole text of lines, naming the line ("in line 3").
QString Cp1252TextProblem(QStringView text);
} // namespace platform
