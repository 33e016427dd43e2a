#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;

// The language files "Language_XX.dat" beside the program, shared by the
// terms-of-use and tool-settings windows.

// Adds the names (no folder) of the non-empty files in `folder` matching
// `mask`, in directory order; true when at least one file matched (empty
// ones included).
bool AddMatchingFileNames(const QString &folder, const QString &mask, QStringList &list);
// The combo lists an item with this text (letter case ignored).
bool IsLanguageListed(const QComboBox *combo, const QString &name);
// The first two letters of the system's language abbreviation, capitals.
QString LocaleCode();
// The first item of the language list.
QString AutomaticItem(const QString &localeCode);

class QLabel;
class QMenu;
class QPainter;
class QWidget;

// Fills the language combo and the flag menu: the non-empty language files
// beside the program behind "Automatic (XX)", the stored choice selected (else
// the first item), one menu item per entry with its flag picture (silver is
// transparent); a menu click selects its entry and calls `changed`.
void FillLanguageList(QComboBox *combo, QMenu *menu, const QString &localeCode, const QString &stored,
                      const std::function<void()> &changed);
// Item 0 chosen: the hint shows when there is no file for the system's language.
void UpdateNoLangFileHint(const QComboBox *combo, QLabel *hint, const QString &localeCode);
// Draws the chosen entry's flag left of the combo (nothing for item 0).
void PaintLanguageFlag(QPainter &p, const QComboBox *combo, const QMenu *menu);
