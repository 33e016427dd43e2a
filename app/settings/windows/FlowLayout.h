#pragma once

#include <QLayout>
#include <QList>

namespace settings {

// Lays its widgets out left to right and starts a new row where the next one
// would not fit, so a bar of buttons stays readable in a narrow window
// instead of squeezing its texts. Every item keeps at least its size hint;
// with FillRows the rows hold even numbers of items and the room left in a
// row is shared out among them.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget *parent = nullptr);
    ~FlowLayout() override;

    void SetFillRows(bool on) { m_fillRows = on; }

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Places the items in `rect` (only measures when `place` is false); the
    // height used.
    int arrange(const QRect &rect, bool place) const;

    QList<QLayoutItem *> m_items;
    bool m_fillRows = false;
};

} // namespace settings
