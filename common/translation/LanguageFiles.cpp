#include "LanguageFiles.h"

#include "common/translation/MultiLang.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>

bool AddMatchingFileNames(const QString &folder, const QString &mask, QStringList &list)
{
    const QFileInfoList files = QDir(folder).entryInfoList({mask}, QDir::Files, QDir::Unsorted);
    for (const QFileInfo &f : files)
        if (f.size() > 0)
            list << f.fileName();
    return !files.isEmpty();
}

bool IsLanguageListed(const QComboBox *combo, const QString &name)
{
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString LocaleCode() { return TMultiLang::SystemLanguageCode().left(2).toUpper(); }

QString AutomaticItem(const QString &localeCode) { return "Automatic (" + localeCode + ")"; }

#include "platform/ProgramFolder.h"
#include "platform/widgets/SetFromCode.h"

#include <QBitmap>
#include <QLabel>
#include <QMenu>
#include <QPainter>

void FillLanguageList(QComboBox *combo, QMenu *menu, const QString &localeCode, const QString &stored,
                      const std::function<void()> &changed)
{
    QStringList names;
    AddMatchingFileNames(platform::ProgramFolder(), "Language_??.dat", names);
    names.prepend(AutomaticItem(localeCode));
    platform::SetComboItems(combo, names);
    int index = 0;
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i).compare(stored, Qt::CaseInsensitive) == 0) {
            index = i;
            break;
        }
    platform::SetComboIndex(combo, index);
    menu->clear();
    for (int i = 0; i < names.size(); ++i) {
        QAction *a = menu->addAction(names[i]);
        if (i > 0) {
            QImage img(platform::ProgramFolder() + QFileInfo(names[i]).completeBaseName() + ".bmp");
            if (!img.isNull()) {
                QPixmap pm = QPixmap::fromImage(img);
                pm.setMask(QBitmap::fromImage(img.createMaskFromColor(qRgb(192, 192, 192), Qt::MaskInColor)));
                a->setIcon(QIcon(pm));
                a->setData(pm);
            }
        }
        QObject::connect(a, &QAction::triggered, combo, [combo, i, changed] {
            platform::SetComboIndex(combo, i);
            if (changed)
                changed();
        });
    }
}

void UpdateNoLangFileHint(const QComboBox *combo, QLabel *hint, const QString &localeCode)
{
    if (combo->currentIndex() == 0)
        hint->setVisible(!IsLanguageListed(combo, "Language_" + localeCode + ".dat"));
    else
        hint->setVisible(false);
}

void PaintLanguageFlag(QPainter &p, const QComboBox *combo, const QMenu *menu)
{
    const int index = combo->currentIndex();
    if (index <= 0 || index >= menu->actions().size())
        return;
    const QPixmap pm = menu->actions().at(index)->data().value<QPixmap>();
    const QPoint at = combo->mapTo(combo->window(), QPoint(0, 0));
    if (!pm.isNull())
        p.drawPixmap(at.x() - 20, at.y() + 3, pm);
}
