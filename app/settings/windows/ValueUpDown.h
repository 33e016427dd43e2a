#pragma once

#include <QWidget>

#include <functional>

class QComboBox;

namespace settings {

// The up-down beside a number field: steps the field's number inside its
// range and then runs the field's leave rule (onClick).
class ValueUpDown : public QWidget {
public:
    ValueUpDown(QComboBox *associate, int min, int max, int step, QWidget *parent);

    QComboBox *Associate() const { return m_associate; }
    int Min() const { return m_min; }
    int Max() const { return m_max; }
    int Step() const { return m_step; }
    int Position() const { return m_position; }
    void SetPosition(int p);
    // One click: +1 up, -1 down.
    void Click(int direction);

    std::function<void(ValueUpDown *)> OnClick;

private:
    QComboBox *m_associate;
    int m_min, m_max, m_step, m_position = 0;
};

} // namespace settings
