/*
 * Finds the language files beside the program and builds a dialog row from them: a combo of the
 * file names behind an "Automatic (XX)" item, a menu with the same entries and their flag
 * pictures, a hint for a missing local language file, and the chosen entry's flag painted beside
 * the combo. FillLanguageList gives each menu action the combo index of its position, and
 * PaintLanguageFlag finds the flag through that index. TLanguageDialog creates the controls in
 * BuildLanguageRow, which must run before FillLanguages uses them; every show calls the subclass's
 * FormShow.
 */
#include "LanguageFiles.h"

#include "common/translation/MultiLang.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>

bool AddMatchingFileNames(const QString &folder, const QString &mask, QStringList &list)
{
    // QDir::Unsorted keeps the directory's own order, so the list is not sorted by name.
    const QFileInfoList files = QDir(folder).entryInfoList({mask}, QDir::Files, QDir::Unsorted);
    for (const QFileInfo &f : files)
        if (f.size() > 0)
            list << f.fileName();
    // Empty files count here too: a folder with only an empty matching file returns true and adds
    // nothing.
    return !files.isEmpty();
}

bool IsLanguageListed(const QComboBox *combo, const QString &name)
{
    // A linear scan; "language_de.dat" matches an item "Language_DE.dat".
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString LocaleCode() { return TMultiLang::SystemLanguageCode().left(2).toUpper(); }

QString AutomaticItem(const QString &localeCode) { return "Automatic (" + localeCode + ")"; }

#include "platform/Colors.h"
#include "platform/ProgramFolder.h"
#include "platform/widgets/SetFromCode.h"
#include "platform/widgets/WindowRules.h"
#include "platform/RegularFile.h"

#include <QBitmap>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

void FillLanguageList(QComboBox *combo, QMenu *menu, const QString &localeCode, const QString &stored,
                      const std::function<void()> &changed)
{
    QStringList names;
    // The result is ignored; with no files the list holds only the automatic item.
    AddMatchingFileNames(platform::ProgramFolder(), "Language_??.dat", names);
    names.prepend(AutomaticItem(localeCode));
    platform::SetComboItems(combo, names);
    // Index 0, the automatic item, stays when no item equals the stored text, letter case ignored.
    int index = 0;
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i).compare(stored, Qt::CaseInsensitive) == 0) {
            index = i;
            break;
        }
    platform::SetComboIndex(combo, index);
    menu->clear();
    // Actions are added in the order of `names`, so action i selects combo index i.
    for (int i = 0; i < names.size(); ++i) {
        QAction *a = menu->addAction(names[i]);
        // Item 0 has no file and so no flag.
        if (i > 0) {
            // Read by the program, not by Qt's loader: a FIFO there would hold it.
            constexpr qint64 kMaxFlagBytes = 1 << 20;
            // The flag shares the file's base name, "Language_DE.dat" giving "Language_DE.bmp",
            // read up to 1 MB; a missing or unreadable file leaves the action without an icon.
            const std::optional<QByteArray> flag =
                platform::ReadFileWhole(platform::ProgramFolder() + QFileInfo(names[i]).completeBaseName() + ".bmp", kMaxFlagBytes);
            const QImage img = flag ? QImage::fromData(*flag) : QImage();
            if (!img.isNull()) {
                QPixmap pm = QPixmap::fromImage(img);
                // Pixels of the silver colour become transparent through the mask.
                pm.setMask(QBitmap::fromImage(img.createMaskFromColor(platform::colors::kSilver.rgb(), Qt::MaskInColor)));
                a->setIcon(QIcon(pm));
                // Kept in the action's data, where PaintLanguageFlag reads it back.
                a->setData(pm);
            }
        }
        // `i` is captured by value, so each action selects its own entry.
        QObject::connect(a, &QAction::triggered, combo, [combo, i, changed] {
            platform::SetComboIndex(combo, i);
            if (changed)
                changed();
        });
    }
}

void UpdateNoLangFileHint(const QComboBox *combo, QLabel *hint, const QString &localeCode)
{
    // With code "EN", the hint shows while the automatic item is chosen and no item reads
    // "Language_EN.dat".
    if (combo->currentIndex() == 0)
        hint->setVisible(!IsLanguageListed(combo, "Language_" + localeCode + ".dat"));
    else
        hint->setVisible(false);
}

void PaintLanguageFlag(QPainter &p, const QComboBox *combo, const QMenu *menu)
{
    const int index = combo->currentIndex();
    // The bound check keeps at() in range when the menu holds fewer actions than the combo.
    if (index <= 0 || index >= menu->actions().size())
        return;
    const QPixmap pm = menu->actions().at(index)->data().value<QPixmap>();
    // The flag goes 20 pixels left of and 3 below the combo's corner, in its top-level window's
    // coordinates.
    const QPoint at = combo->mapTo(combo->window(), QPoint(0, 0));
    if (!pm.isNull())
        p.drawPixmap(at.x() - 20, at.y() + 3, pm);
}

TLanguageDialog::TLanguageDialog(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
}

void TLanguageDialog::BuildLanguageRow()
{
    CBLanguage = new QComboBox(this);
    CBLanguage->setObjectName("CBLanguage");
    // eventFilter below drops typing in the combo.
    CBLanguage->installEventFilter(this);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName("SpeedButton1");
    SpeedButton1->setText("...");
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName("PopupMenu");
    // Hidden until CBLanguageChange decides.
    LNoLangFile = new QLabel("--> No file for your local language found  -\r\ndefault will be english!", this);
    LNoLangFile->setObjectName("LNoLangFile");
    LNoLangFile->hide();
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    // activated comes only from the user's choice; menu clicks reach CBLanguageChange through the
    // `changed` callback.
    connect(CBLanguage, &QComboBox::activated, this, [this] { CBLanguageChange(); });
}

void TLanguageDialog::FillLanguages(const QString &stored)
{
    // The free function, which the member of the same name hides here.
    LocaleCode = ::LocaleCode();
    FillLanguageList(CBLanguage, PopupMenu, LocaleCode, stored, [this] { CBLanguageChange(); });
}

void TLanguageDialog::CBLanguageChange()
{
    UpdateNoLangFileHint(CBLanguage, LNoLangFile, LocaleCode);
    // Repaints, so paintEvent draws the new entry's flag.
    update();
}

void TLanguageDialog::SpeedButton1Click()
{
    PopupMenu->popup(SpeedButton1->mapToGlobal(SpeedButton1->rect().center()));
}

void TLanguageDialog::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // After the base class, at every show.
    FormShow();
}

void TLanguageDialog::paintEvent(QPaintEvent *e)
{
    QDialog::paintEvent(e);
    QPainter p(this);
    // Drawn over what the dialog has painted.
    PaintLanguageFlag(p, CBLanguage, PopupMenu);
}

bool TLanguageDialog::eventFilter(QObject *o, QEvent *e)
{
    // CBLanguageKeyPress: typing does not choose a language.
    if (o == CBLanguage && e->type() == QEvent::KeyPress)
        return platform::IsTypingToDrop(e);
    return QDialog::eventFilter(o, e);
}

#include "moc_LanguageFiles.cpp"
