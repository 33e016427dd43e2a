#pragma once

#include <QString>
#include <QStringView>

// Names and titles from outside (a server's file names, a service's titles)
// may carry characters that show nothing or turn the text around them:
// "\u202Egnp.exe" shows as "exe.png", "setup.exe\u200B" as "setup.exe". One
// rule drops them wherever such a name is shown or saved.
namespace platform {

// Control characters (C0, DEL, C1), line and paragraph separators, every
// format character (Unicode category Cf: direction marks and overrides,
// zero-width characters, the Mongolian vowel separator, tags) and the
// Hangul fillers, which show as blank space.
bool IsHiddenCharacter(char32_t c);

// The text without its hidden characters, every other one kept as it stands.
QString WithoutHiddenCharacters(QStringView text);

} // namespace platform
