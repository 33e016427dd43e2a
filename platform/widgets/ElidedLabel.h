#pragma once

#include <QLabel>

// A one-line label that never asks for more width than it gets: a text too
// long for it ends in "…" where it is cut. text() stays the whole text.
namespace platform {

class TElidedLabel : public QLabel {
public:
    using QLabel::QLabel;
    // The text as it is drawn at the label's width.
    QString ShownText() const;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
};

} // namespace platform
