/*
 * Supplies the waypoint list's cell editing and small painted widgets. CellDelegate tags each
 * editor it creates with its column, then checks the editor's key presses against
 * Mission::TakesKey for that column. After Enter it calls onEnter from the event loop.
 * CaptionStrip paints a rotated caption and reports clicks through onClick. GlyphIcon paints the
 * button pictures that PictureButton wraps, and TypeButton sizes a two-line text button to fit its
 * text.
 */
#include "WaypointListParts.h"

#include "missions/model/Mission.h"

#include <algorithm>

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QToolButton>

namespace missions {

QWidget *CellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    // eventFilter reads this property back, because it receives only the editor object and not the
    // model index.
    editor->setProperty("column", index.column());
    return editor;
}

bool CellDelegate::eventFilter(QObject *editor, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Returning true consumes the key, so a character the column does not take never reaches
        // the editor.
        if (!Mission::TakesKey(editor->property("column").toInt(), key->text()))
            return true;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // The commit is queued by the base class; the map follows it.
            const bool handled = QStyledItemDelegate::eventFilter(editor, event);
            // Queued so that onEnter runs from the event loop after this filter has returned;
            // onEnter may be unset.
            QMetaObject::invokeMethod(this, [this] {
                if (onEnter)
                    onEnter();
            }, Qt::QueuedConnection);
            return handled;
        }
    }
    return QStyledItemDelegate::eventFilter(editor, event);
}

CaptionStrip::CaptionStrip(const QString &text, QWidget *parent)
    : QWidget(parent), m_text(text)
{
    setFixedWidth(kPresetStripWidth);
}

void CaptionStrip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 128));
    p.setPen(Qt::white);
    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    // Moving the origin to the bottom-left corner and turning by -90 degrees makes x run upward
    // along the strip. The text then reads bottom to top, and its rectangle takes height and width
    // swapped.
    p.translate(0, height());
    p.rotate(-90);
    p.drawText(QRect(0, 0, height(), width()), Qt::AlignCenter, m_text);
}

void CaptionStrip::mouseReleaseEvent(QMouseEvent *)
{
    if (onClick)
        onClick();
}

QIcon GlyphIcon(Glyph g)
{
    // Every glyph is drawn in a 20 x 20 area. Home and Expand set no pen or brush of their own, so
    // they draw filled in white.
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(Qt::white);
    auto arrow = [&](int y0, int y1, QColor c) {
        p.setPen(QPen(c, 2));
        p.setBrush(c);
        p.drawLine(10, y0, 10, y1);
        // d places the head's base back toward the shaft: for arrow(3, 17), d is -5 and the head
        // spans (5, 12) and (15, 12) to the tip (10, 17).
        const int d = y1 > y0 ? -5 : 5;
        p.drawPolygon(QPolygon({QPoint(10, y1), QPoint(5, y1 + d), QPoint(15, y1 + d)}));
    };
    switch (g) {
    case Glyph::Up: arrow(17, 3, Qt::cyan); break;
    case Glyph::Down: arrow(3, 17, Qt::cyan); break;
    case Glyph::Plus:
        p.setPen(QPen(Qt::green, 3));
        p.drawLine(10, 3, 10, 17);
        p.drawLine(3, 10, 17, 10);
        break;
    case Glyph::Minus:
        p.setPen(QPen(Qt::red, 3));
        p.drawLine(3, 10, 17, 10);
        break;
    case Glyph::SendAll:
    case Glyph::Send:
        arrow(3, 17, g == Glyph::SendAll ? Qt::yellow : QColor(255, 200, 0));
        // The extra line just under the tip tells the send-all picture apart from the single send.
        if (g == Glyph::SendAll)
            p.drawLine(3, 18, 17, 18);
        break;
    case Glyph::Receive: arrow(17, 3, Qt::yellow); break;
    case Glyph::Card:
        p.setPen(QPen(Qt::lightGray, 2));
        p.setBrush(Qt::NoBrush);
        p.drawPolygon(QPolygon({QPoint(5, 3), QPoint(13, 3), QPoint(16, 6), QPoint(16, 17), QPoint(5, 17)}));
        break;
    case Glyph::Home:
        p.drawPolygon(QPolygon({QPoint(10, 3), QPoint(17, 10), QPoint(3, 10)}));
        p.drawRect(6, 10, 8, 7);
        break;
    case Glyph::Expand:
        p.drawPolygon(QPolygon({QPoint(14, 4), QPoint(6, 10), QPoint(14, 16)}));
        break;
    }
    return QIcon(pm);
}

QToolButton *PictureButton(QWidget *parent, const char *name, Glyph g, const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setIcon(GlyphIcon(g));
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setFixedSize(24, 24);
    return b;
}

QToolButton *TypeButton(QWidget *parent, const char *name, const QString &line1, const QString &line2)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(line1 + QLatin1Char('\n') + line2);
    // Wide enough for the longer line, also in a language with longer words,
    // and high enough for both lines, in the font the panel's style gives it.
    b->ensurePolished();
    const QFontMetrics fm(b->font());
    const int text = std::max(fm.horizontalAdvance(line1), fm.horizontalAdvance(line2));
    // The width is the largest of 49, the wider line plus 10 and the style's own hint; the height
    // is at least 36.
    b->setFixedSize(std::max({49, text + 10, b->sizeHint().width()}), std::max(36, b->sizeHint().height()));
    return b;
}

} // namespace missions
