#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QSignalBlocker>

// Controls set from code follow the classic rules the windows rely on:
// - a check box or radio button set from code runs its handler when its state
//   changes (windows connect their rules to toggled(), not clicked());
// - a combo box set from code runs no handler (its signals are blocked).
namespace platform {

inline void SetChecked(QAbstractButton *b, bool on) { b->setChecked(on); }
inline void SetChecked(QAction *a, bool on) { a->setChecked(on); }

inline void SetComboIndex(QComboBox *c, int index)
{
    const QSignalBlocker block(c);
    c->setCurrentIndex(index);
}

inline void SetComboText(QComboBox *c, const QString &text)
{
    const QSignalBlocker block(c);
    if (c->isEditable())
        c->setEditText(text);
    else
        c->setCurrentIndex(c->findText(text));
}

inline void SetComboItems(QComboBox *c, const QStringList &items)
{
    const QSignalBlocker block(c);
    c->clear();
    c->addItems(items);
}

} // namespace platform
