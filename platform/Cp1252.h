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
} // namespace platform
