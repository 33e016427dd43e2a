#include "ElidedLabel.h"

#include <QComboBox>
#include <QEvent>
#include <QPainter>
#include <QStyle>

namespace platform {

QString TElidedLabel::ShownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

void TElidedLabel::SetWholeText(const QString &text)
{
    setText(text);
    setToolTip(text);
}

QSize TElidedLabel::minimumSizeHint() const
{
    // Room for the ellipsis; the layout gives the rest it has.
    return {fontMetrics().horizontalAdvance(QStringLiteral("…")) * 2, QLabel::minimumSizeHint().height()};
}

void TElidedLabel::paintEvent(QPaintEvent *)
{
    // Drawn as QLabel draws a plain text.
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), ShownText(), foregroundRole());
}

namespace {

class CurrentTextTip : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ToolTip)
            if (auto *box = qobject_cast<QComboBox *>(watched))
                box->setToolTip(box->currentText());
        return false;
    }
};

} // namespace

void HoldComboWidth(QComboBox *box, int chars)
{
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(chars);
    QAbstractItemModel *model = box->model();
    const auto tipRows = [model](int first, int last) {
        for (int row = first; row <= last; ++row) {
            const QModelIndex index = model->index(row, 0);
            const QVariant text = index.data(Qt::DisplayRole);
            if (index.data(Qt::ToolTipRole) != text)
                model->setData(index, text, Qt::ToolTipRole);
        }
    };
    QObject::connect(model, &QAbstractItemModel::rowsInserted, box,
                     [tipRows](const QModelIndex &, int first, int last) { tipRows(first, last); });
    QObject::connect(model, &QAbstractItemModel::dataChanged, box,
                     [tipRows](const QModelIndex &from, const QModelIndex &to) { tipRows(from.row(), to.row()); });
    tipRows(0, box->count() - 1);
    // The box's tip is its current text when the tip is asked for: code
    // often chooses an entry with the box's signals blocked.
    box->installEventFilter(new CurrentTextTip(box));
}

} // namespace platform
