#pragma once

#include <QString>

#include <initializer_list>
#include <variant>

namespace platform {

// Fills a printf-style template whose text may come from a language file.
// Only the forms the program uses are filled (%d, %3d, %c, %02X, %X, %s, %%);
// anything else stays as it stands, and a template with more placeholders
// than values leaves the rest unfilled, so a translation can never make the
// program read arguments it did not pass.
using FormatArg = std::variant<long long, QString>;
QString FormatText(const QString &templ, std::initializer_list<FormatArg> args);

} // namespace platform
