#include "WrappedRows.h"

#include <QEvent>
#include <QTreeView>

#include <algorithm>

namespace platform {

TWrappedRows::TWrappedRows(QTreeView *view, int markRole)
    : QStyledItemDelegate(view)
    , m_view(view)
    , m_viewport(view->viewport())
    , m_role(markRole)
{
    // A wider or narrower view wraps the rows anew.
    view->viewport()->installEventFilter(this);
}

bool TWrappedRows::marked(const QModelIndex &index) const
{
    return index.column() == 0 && index.sibling(index.row(), 0).data(m_role).toBool();
}

void TWrappedRows::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (marked(index))
        option->features |= QStyleOptionViewItem::WrapText;
}

QSize TWrappedRows::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!marked(index))
        return QStyledItemDelegate::sizeHint(option, index);
    // The view asks without a width; the row spans the viewport. The style
    // wraps only within a valid rectangle, whose height it does not use.
    QStyleOptionViewItem wide = option;
    const int width = m_view->viewport()->width() - m_view->indentation() * int(m_view->rootIsDecorated());
    wide.rect = QRect(0, 0, std::max(1, width), 1);
    return QStyledItemDelegate::sizeHint(wide, index);
}

bool TWrappedRows::eventFilter(QObject *watched, QEvent *event)
{
    // The viewport is no editor: the base's editor handling stays off it.
    if (watched == m_viewport) {
        if (event->type() == QEvent::Resize)
            emit sizeHintChanged(QModelIndex());
        return false;
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

} // namespace platform
