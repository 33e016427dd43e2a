#include "ValueUpDown.h"

#include "platform/widgets/SetFromCode.h"

#include <QComboBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace settings {

ValueUpDown::ValueUpDown(QComboBox *associate, int min, int max, int step, QWidget *parent)
    : QWidget(parent), m_associate(associate), m_min(min), m_max(max), m_step(step)
{
    m_position = std::clamp(0, min, max);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto *up = new QToolButton(this);
    up->setArrowType(Qt::UpArrow);
    up->setFixedSize(16, 11);
    auto *down = new QToolButton(this);
    down->setArrowType(Qt::DownArrow);
    down->setFixedSize(16, 11);
    v->addWidget(up);
    v->addWidget(down);
    // Made once the window stands, the buttons would come last in its Tab
    // order: Tab reaches them right after their field instead.
    QWidget::setTabOrder(associate, up);
    QWidget::setTabOrder(up, down);
    connect(up, &QToolButton::clicked, this, [this] { Click(1); });
    connect(down, &QToolButton::clicked, this, [this] { Click(-1); });
}

void ValueUpDown::SetPosition(int p) { m_position = std::clamp(p, m_min, m_max); }

void ValueUpDown::Click(int direction)
{
    // The field's number is where the step starts; typed text it cannot read
    // leaves the last position.
    bool ok = false;
    const int typed = m_associate->currentText().trimmed().toInt(&ok);
    if (ok)
        m_position = std::clamp(typed, m_min, m_max);
    m_position = std::clamp(m_position + direction * m_step, m_min, m_max);
    platform::SetComboText(m_associate, QString::number(m_position));
    if (OnClick)
        OnClick(this);
}

} // namespace settings
