#pragma once

#include <QIcon>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>

class QToolButton;

// The mission list's own small widgets: the cell editor, the preset panel's
// caption strip and the button pictures, drawn in code.
namespace missions {

constexpr int kPresetStripWidth = 17;

// Edits a cell's text, committing on Enter; keys a cell does not take are
// swallowed.
class CellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    std::function<void()> onEnter;   // after an Enter's commit

protected:
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool eventFilter(QObject *editor, QEvent *event) override;
};

// The preset panel's vertical caption strip.
class CaptionStrip : public QWidget {
public:
    CaptionStrip(const QString &text, QWidget *parent);
    std::function<void()> onClick;

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    QString m_text;
};

enum class Glyph { Up, Down, Plus, Minus, SendAll, Send, Receive, Card, Home, Expand };
QIcon GlyphIcon(Glyph g);
// A small picture button, and a point-type button with a two-line caption.
QToolButton *PictureButton(QWidget *parent, const char *name, Glyph g, const QString &hint);
QToolButton *TypeButton(QWidget *parent, const char *name, const QString &line1, const QString &line2);

} // namespace missions
