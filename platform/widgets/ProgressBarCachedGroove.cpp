#include "ProgressBarCachedGroove.h"

#include <QPainter>
#include <QStyleOptionProgressBar>
#include <QStylePainter>

namespace platform {
namespace {

// Fusion, the program's style, draws the bar as its three parts, the groove
// independent of the value.
bool DrawsInParts(const QStyle *style) { return style->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0; }

} // namespace

const QPixmap &ProgressBarCachedGroove::groove(const QStyleOptionProgressBar &option)
{
    const qreal ratio = devicePixelRatio();
    if (m_groove.isNull() || m_groove.deviceIndependentSize().toSize() != size() || m_groove.devicePixelRatio() != ratio
        || m_paletteKey != option.palette.cacheKey() || m_state != option.state || m_style != style()) {
        m_groove = QPixmap(size() * ratio);
        m_groove.setDevicePixelRatio(ratio);
        m_groove.fill(Qt::transparent);
        QPainter p(&m_groove);
        QStyleOptionProgressBar part = option;
        part.rect = style()->subElementRect(QStyle::SE_ProgressBarGroove, &option, this);
        style()->drawControl(QStyle::CE_ProgressBarGroove, &part, &p, this);
        m_paletteKey = option.palette.cacheKey();
        m_state = option.state;
        m_style = style();
    }
    return m_groove;
}

void ProgressBarCachedGroove::paintEvent(QPaintEvent *e)
{
    if (!DrawsInParts(style())) {
        QProgressBar::paintEvent(e);
        return;
    }
    // What QProgressBar and the common style do, the groove taken from the copy.
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    const QPixmap &background = groove(option);
    QStylePainter p(this);
    p.drawPixmap(0, 0, background);
    QStyleOptionProgressBar part = option;
    part.rect = style()->subElementRect(QStyle::SE_ProgressBarContents, &option, this);
    p.drawControl(QStyle::CE_ProgressBarContents, part);
    if (option.textVisible) {
        part.rect = style()->subElementRect(QStyle::SE_ProgressBarLabel, &option, this);
        p.drawControl(QStyle::CE_ProgressBarLabel, part);
    }
}

} // namespace platform
