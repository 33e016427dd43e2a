/*
 * Lays out child items left to right and wraps onto further rows when the width runs out. It
 * reports heightForWidth so the parent can give it the height that the wrapping needs. arrange
 * does both jobs: with place false it only measures the height for a given width, and with place
 * true it also sets each item's geometry. Empty items take no space. With m_fillRows set, rows get
 * near-equal item counts and each row's leftover width is shared among its items.
 */
#include "FlowLayout.h"

#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace settings {

FlowLayout::FlowLayout(QWidget *parent) : QLayout(parent) {}

FlowLayout::~FlowLayout()
{
    // takeAt returns nullptr once the list is empty, which ends the loop; each item taken is
    // deleted here.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item) { m_items.append(item); }

int FlowLayout::count() const { return int(m_items.size()); }

// QList::value yields nullptr for an index out of range, which is what QLayout expects.
QLayoutItem *FlowLayout::itemAt(int index) const { return m_items.value(index); }

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

Qt::Orientations FlowLayout::expandingDirections() const { return {}; }

bool FlowLayout::hasHeightForWidth() const { return true; }

// The rect's height is ignored; only its width and the margins affect the result.
int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

namespace {
QSize itemSize(const QLayoutItem *item) { return item->sizeHint().expandedTo(item->minimumSize()); }
} // namespace

QSize FlowLayout::minimumSize() const
{
    // The widest item on a row of its own.
    QSize size;
    for (const QLayoutItem *item : m_items)
        if (!item->isEmpty())
            size = size.expandedTo(itemSize(item));
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // Everything on one row.
    const int gap = std::max(spacing(), 0);
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize s = itemSize(item);
        width += s.width();
        height = std::max(height, s.height());
        ++shown;
    }
    width += gap * std::max(shown - 1, 0);
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect &rect, bool place) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    const int gap = std::max(spacing(), 0);

    QList<QLayoutItem *> shown;
    for (QLayoutItem *item : m_items)
        if (!item->isEmpty())
            shown.append(item);

    // With FillRows the rows are made even: as few rows as the widest fit
    // needs, the items shared out evenly among them.
    qsizetype perRow = shown.size();
    if (m_fillRows && !shown.isEmpty()) {
        qsizetype fit = 0;
        // Counts how many items fit on one row. The first item always counts, even when it is
        // wider than the area, so fit is at least 1.
        for (int used = -gap; fit < shown.size(); ++fit) {
            used += gap + itemSize(shown[fit]).width();
            if (fit > 0 && used > area.width())
                break;
        }
        // Example: with 5 items of which 4 fit, rows = 2 and perRow = 3, giving rows of 3 and 2
        // rather than 4 and 1.
        const qsizetype rows = (shown.size() + std::max<qsizetype>(fit, 1) - 1) / std::max<qsizetype>(fit, 1);
        perRow = (shown.size() + rows - 1) / rows;
    }

    int y = area.top();
    qsizetype first = 0;
    while (first < shown.size()) {
        // The items of this row: at least one, then as many as fit.
        qsizetype end = first;
        int used = 0;
        int rowHeight = 0;
        while (end < shown.size() && end - first < perRow) {
            const QSize s = itemSize(shown[end]);
            const int needed = used + (end > first ? gap : 0) + s.width();
            // An item that does not fit starts the next row, so a row may hold fewer than perRow
            // items. The first item of a row is always placed, even when it is too wide.
            if (end > first && needed > area.width())
                break;
            used = needed;
            rowHeight = std::max(rowHeight, s.height());
            ++end;
        }
        if (place) {
            const int n = int(end - first);
            const int spare = m_fillRows ? std::max(area.width() - used, 0) : 0;
            int x = area.left();
            for (qsizetype i = first; i < end; ++i) {
                const QSize s = itemSize(shown[i]);
                // The spare room goes to the items in equal shares, the rest of
                // the division to the first ones.
                const int k = int(i - first);
                // Example: 10 spare pixels over 3 items gives extras of 4, 3 and 3.
                const int extra = spare / n + (k < spare % n ? 1 : 0);
                const int w = s.width() + extra;
                // Items shorter than the row are centred vertically in it.
                shown[i]->setGeometry(QRect(x, y + (rowHeight - s.height()) / 2, w, s.height()));
                x += w + gap;
            }
        }
        y += rowHeight + gap;
        first = end;
    }
    // Each row added a trailing gap, so the last one is taken off.
    if (!shown.isEmpty())
        y -= gap;
    // The result is the total height including the top and bottom margins; heightForWidth returns
    // this number.
    return y - area.top() + m.top() + m.bottom();
}

} // namespace settings
