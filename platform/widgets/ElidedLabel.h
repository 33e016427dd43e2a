#pragma once

#include <QLabel>

class QComboBox;

// A one-line label that never asks for more width than it gets: a text too
// long for it ends in "…" where it is cut. text() stays the whole text.
namespace platform {

class TElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    // The text as it is drawn at the label's width.
    QString ShownText() const;
    // A text from outside (a file, a board, a server, the user): shown cut
    // where it must be, and whole in the label's tip.
    void SetWholeText(const QString &text);
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
};

// A combo box whose entries come from outside: as wide as `chars`
// characters whatever its entries, each entry whole in its own tip and the
// current one in the box's.
void HoldComboWidth(QComboBox *box, int chars);

} // namespace platform
