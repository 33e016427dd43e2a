#pragma once

#include <QStyledItemDelegate>

class QTreeView;

// Rows of a tree view that carry a message rather than an entry: marked by a
// role, spanned over every column, their text wraps at the view's width and
// the row grows to hold it whole. Other rows are drawn as usual.
namespace platform {

class TWrappedRows : public QStyledItemDelegate {
public:
    // The view's rows whose first cell holds true under markRole wrap. The
    // view's last column should stretch: a spanned row ends where the
    // columns end.
    TWrappedRows(QTreeView *view, int markRole);
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool marked(const QModelIndex &index) const;
    QTreeView *m_view;
    // Compared, never called: the filter also sees the viewport's last
    // events while the view around it is being destroyed.
    const QWidget *m_viewport;
    int m_role;
};

} // namespace platform
