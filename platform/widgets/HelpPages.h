#pragma once

#include <QString>

#include <functional>

// The help pages on the maker's web site, for every window with a help link.
// An address is the stored base address of the site ("HelpBaseAddress" in the
// hub's section "Debug"), then the language folder (the translation of the
// help-path key, so a language file can point at its own pages), then the page.
namespace platform {

using TranslateText = std::function<QString(const QString &)>;

QString HelpBaseAddress();
// Base address + translate(pathKey) + page; an empty translator leaves the key as it is.
QString HelpPageAddress(const QString &pathKey, const QString &page, const TranslateText &translate);
// True for http and https addresses with a host: the only ones opened, as the
// address is built from a setting and a language file.
bool IsWebAddress(const QString &address);
// Opens the page in the browser; false when the address is not a web address
// or the browser could not be started.
bool OpenHelpPage(const QString &pathKey, const QString &page, const TranslateText &translate);

} // namespace platform
