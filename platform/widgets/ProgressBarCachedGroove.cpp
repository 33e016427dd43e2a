#include "ProgressBarCachedGroove.h"

#include <QPainter>
#include <QStyleOptionProgressBar>
#include <QStylePainter>

namespace platform {
namespace {

// Fusion, the program's style, draws the bar as its three parts, the groove
// independent of the value.
bool DrawsInParts(const QStyle *style) { return style->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0; }

// Fusion's filled part of `width` pixels changes the columns from width - 3
// to width as the width grows; the copied end is taken wider on both sides.
constexpr int kEndBefore = 8;
constexpr int kEndAfter = 4;
// Narrower or wider fills meet the rounded ends of the groove or of the fill.
constexpr int kFewestColumns = 12;
constexpr int kColumnsLeftEmpty = 12;

// The state the bar's pictures are drawn for: Fusion draws a progress bar
// the same with the pointer over it or not.
QStyle::State DrawnState(QStyle::State state) { return state & ~QStyle::State_MouseOver; }

QPixmap Transparent(QSize size, qreal ratio)
{
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

} // namespace

void ProgressBarCachedGroove::forgetChangedPictures(const QStyleOptionProgressBar &option)
{
    if (m_size == size() && m_ratio == devicePixelRatio() && m_paletteKey == option.palette.cacheKey()
        && m_state == DrawnState(option.state) && m_style == style())
        return;
    m_groove = QPixmap();
    m_nearlyFull = QPixmap();
    m_full = QPixmap();
    m_size = size();
    m_ratio = devicePixelRatio();
    m_paletteKey = option.palette.cacheKey();
    m_state = DrawnState(option.state);
    m_style = style();
}

const QPixmap &ProgressBarCachedGroove::groove(const QStyleOptionProgressBar &option)
{
    forgetChangedPictures(option);
    if (m_groove.isNull()) {
        m_groove = Transparent(size(), devicePixelRatio());
        QPainter p(&m_groove);
        QStyleOptionProgressBar part = option;
        part.rect = style()->subElementRect(QStyle::SE_ProgressBarGroove, &option, this);
        style()->drawControl(QStyle::CE_ProgressBarGroove, &part, &p, this);
    }
    return m_groove;
}

// The groove with `width` pixels of the contents filled.
const QPixmap &ProgressBarCachedGroove::filled(QPixmap &picture, const QStyleOptionProgressBar &option,
                                               const QRect &contents, int width)
{
    forgetChangedPictures(option);
    if (picture.isNull()) {
        picture = Transparent(size(), devicePixelRatio());
        QPainter p(&picture);
        p.drawPixmap(0, 0, groove(option));
        QStyleOptionProgressBar part = option;
        part.rect = contents;
        part.minimum = 0;
        part.maximum = contents.width();
        part.progress = width;
        style()->drawControl(QStyle::CE_ProgressBarContents, &part, &p, this);
    }
    return picture;
}

bool ProgressBarCachedGroove::drawContentsFromCopies(QPainter &p, const QStyleOptionProgressBar &option,
                                                     const QRect &contents)
{
    if (option.minimum >= option.maximum || !(option.state & QStyle::State_Horizontal) || option.invertedAppearance
        || option.direction != Qt::LeftToRight || devicePixelRatio() != 1 || contents != rect())
        return false;
    // The filled width as Fusion reckons it.
    const qint64 steps = qint64(qMax(option.progress, option.minimum)) - option.minimum;
    const int width = int(steps * contents.width() / (qint64(option.maximum) - option.minimum));
    if (width == contents.width()) {
        p.drawPixmap(0, 0, filled(m_full, option, contents, width));
        return true;
    }
    const int widest = contents.width() - kColumnsLeftEmpty;
    if (width < kFewestColumns || width > widest)
        return false;
    const QPixmap &nearlyFull = filled(m_nearlyFull, option, contents, widest);
    const int end = width - kEndBefore;
    const int endWidth = kEndBefore + kEndAfter;
    const int rest = end + endWidth;
    const int h = height();
    p.drawPixmap(QRect(0, 0, end, h), nearlyFull, QRect(0, 0, end, h));
    p.drawPixmap(QRect(end, 0, endWidth, h), nearlyFull, QRect(widest - kEndBefore, 0, endWidth, h));
    p.drawPixmap(QRect(rest, 0, contents.width() - rest, h), groove(option), QRect(rest, 0, contents.width() - rest, h));
    return true;
}

void ProgressBarCachedGroove::paintEvent(QPaintEvent *e)
{
    if (!DrawsInParts(style())) {
        QProgressBar::paintEvent(e);
        return;
    }
    // What QProgressBar and the common style do, the groove and the filled
    // part taken from the copies.
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    QStyleOptionProgressBar part = option;
    part.rect = style()->subElementRect(QStyle::SE_ProgressBarContents, &option, this);
    QStylePainter p(this);
    if (!drawContentsFromCopies(p, option, part.rect)) {
        p.drawPixmap(0, 0, groove(option));
        p.drawControl(QStyle::CE_ProgressBarContents, part);
    }
    if (option.textVisible) {
        part.rect = style()->subElementRect(QStyle::SE_ProgressBarLabel, &option, this);
        p.drawControl(QStyle::CE_ProgressBarLabel, part);
    }
}

} // namespace platform
