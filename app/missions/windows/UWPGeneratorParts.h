#pragma once

#include <QGroupBox>
#include <QPixmap>

class QComboBox;
class QRadioButton;

// Small pieces of the generator window: its radio groups, colour boxes and
// the pictures of its patterns.
namespace missions {

// A titled group of radio buttons with an item index, as the generator's
// "Direction" choices.
class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(const QString &title, const QStringList &items, QWidget *parent = nullptr);
    int ItemIndex() const;
    void SetItemIndex(int index);

private:
    QList<QRadioButton *> m_buttons;
};

// A colour box: the standard colours as swatches without names; its value is
// a stored colour value (red in the low byte, blue in the high one).
void FillColourBox(QComboBox *box);
int ColourBoxValue(const QComboBox *box);
// Selects the colour; one not among the standard ones is added to the list.
void SetColourBoxValue(QComboBox *box, int value);

enum class PatternKind { Area, Circle, Panorama, Grid };
// The small picture at the top of a page.
QPixmap PatternPicture(PatternKind kind);

} // namespace missions
