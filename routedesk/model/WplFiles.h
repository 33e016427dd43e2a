#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Mission files as the service exchanges them: lines of 8-bit text.
namespace routedesk {

// The largest mission file sent: the program's mission list reads none
// larger. A larger file is refused before it is read.
inline constexpr qint64 kMaxUploadFileBytes = 1 << 20;

// The name proposed for a downloaded file: the title as one plain file name
// (no folder parts or quotes, no hidden characters as
// platform::WithoutHiddenCharacters drops them, no leading dots) plus ".wpl".
QString ProposedFileName(const QString &title);

// The file's bytes from the download reply's lines: CR LF after each line,
// Windows-1252. A character the code page has no code for is named in
// `refused` (empty when none): such bytes are not to be saved.
QByteArray DownloadFileBytes(const QStringList &lines, QString *refused = nullptr);

// A file's text lines: Windows-1252 unless a byte-order mark names UTF-8 or
// UTF-16; lines end at CR LF, CR or LF.
QStringList FileLines(const QByteArray &bytes);

// The upload's form field `data`: "Filename=" + the file name without folder
// and extension, then the file's lines, CR LF after each line.
QString UploadText(const QByteArray &fileBytes, const QString &filePath);

// Why an upload text cannot go as Windows-1252, which would turn the
// character into '?': the first character without a code, by its code
// point and where it stands (the file's name or its line); empty when every
// character has a code.
QString UploadCharsetProblem(const QString &uploadText);

// The urlencoded request body "data=..." (the text as Windows-1252).
QByteArray UploadFormBody(const QString &uploadText);

} // namespace routedesk
