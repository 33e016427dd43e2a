#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// The language file's text, without widgets: its lines and the look-up of a
// key. Windows-1252 text, one entry per line, "key = value"; a line is split at
// its first "="; key and value are trimmed of blanks and control characters,
// the value is cut to kMaxLanguageValueLength characters first. "$" stands for
// a line feed, "~" for a carriage return. Lines without "=" are comments; the
// first matching line wins.
namespace translation {

inline constexpr int kMaxLanguageValueLength = 255;

// The file's lines (ended by CR LF, LF or CR), after a byte order mark.
QStringList LanguageFileLines(const QByteArray &bytes);
// The lines of the language file `path`; nothing, with the reason in
// `error`, when it cannot be read whole (larger than kMaxLanguageFileBytes,
// say) or changed while it was read.
constexpr qint64 kMaxLanguageFileBytes = 8 << 20;
std::optional<QStringList> ReadLanguageFile(const QString &path, QString *error = nullptr);
// The value of `key`, or an empty text when no line has it.
QString LookUpLanguageText(const QStringList &lines, const QString &key);

// Blanks and control characters off both ends.
QStringView TrimBlanks(QStringView s);
// Line breaks as the file writes them ("$", "~"), and back.
QString EscapeBreaks(QString s);
QString UnescapeBreaks(QString s);

} // namespace translation
