#pragma once

#include <QString>

#include <functional>

class QWidget;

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

// The maker's online manual: the stored base address ("ManualBaseAddress" in
// the section "Debug"), then the translation of the help-path key, then the page.
inline const QString HelpPathKey = QStringLiteral("help/en/");
QString ManualBaseAddress();

// Opens a web page in the browser, for the user: only http and https
// addresses with a host are opened; anything else, and a browser that cannot
// be started, is reported in a message box (owner `owner`, texts through
// `translate`). False when nothing was opened.
bool OpenWebAddress(QWidget *owner, const QString &address, const TranslateText &translate = {});

} // namespace platform
