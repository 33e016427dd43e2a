#pragma once

#include <QDialog>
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
class QToolButton;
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

// A dialog with the language row, the terms-of-use and the tool-settings
// windows: the combo of language files (typing chooses nothing; its list and
// the flag menu do), the "..." button with the flag menu, the hint for a
// missing local language file and the chosen entry's flag left of the combo.
// The dialog lays the row out itself.
class TLanguageDialog : public QDialog {
    Q_OBJECT
public:
    explicit TLanguageDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    QComboBox *CBLanguage = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QMenu *PopupMenu = nullptr;
    QLabel *LNoLangFile = nullptr;
    QString LocaleCode;

    // Runs at every show.
    virtual void FormShow() = 0;
    // The hint follows the chosen entry; the flag is drawn anew.
    virtual void CBLanguageChange();
    void SpeedButton1Click();

protected:
    // Creates the row's controls (in the dialog's tab order: call it where
    // the row comes).
    void BuildLanguageRow();
    // The list of the first show, `stored` selected.
    void FillLanguages(const QString &stored);
    void showEvent(QShowEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;
};
