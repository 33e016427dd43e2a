/*
 * Paints the small OSD meters and the overlay canvas with QPainter. Each setter stores the value
 * and calls update() only when something changed, and paintEvent draws from the stored state
 * alone. TOverlayImage keeps its drawing in an off-screen transparent image: LineTo and Ellipse
 * paint into it, paintEvent copies it onto the widget, and the pen position carries over between
 * calls.
 */
#include "Gauges.h"

#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace platform {

TVrGauge::TVrGauge(Qt::Orientation orientation, QWidget *parent)
    : QWidget(parent)
    , m_orientation(orientation)
{
}

void TVrGauge::SetRange(int min, int max)
{
    if (min == m_min && max == m_max)
        return;
    m_min = min;
    m_max = max;
    update();
}

void TVrGauge::SetPosition(int position)
{
    if (position == m_position)
        return;
    m_position = position;
    update();
}

void TVrGauge::SetText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    update();
}

void TVrGauge::SetColors(const QColor &bar, const QColor &background, const QColor &font)
{
    m_bar = bar;
    m_background = background;
    m_font = font;
    update();
}

QSize TVrGauge::sizeHint() const
{
    return m_orientation == Qt::Horizontal ? QSize(90, 20) : QSize(12, 60);
}

void TVrGauge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), m_background);
    const double span = m_max - m_min;
    // The filled fraction: with range 0–100 and position 25 it is 0.25, which fills 88 × 0.25 = 22
    // px of a 90-px bar. Positions outside the range are clamped, and an empty or inverted range
    // shows no bar.
    const double part = span > 0 ? std::clamp((m_position - m_min) / span, 0.0, 1.0) : 0.0;
    // A vertical bar fills from the bottom: with height 60 and fraction 0.5, the fill starts at y
    // = 59 − 29 = 30 and is 29 px tall.
    if (m_orientation == Qt::Horizontal)
        p.fillRect(QRectF(1, 1, (width() - 2) * part, height() - 2), m_bar);
    else
        p.fillRect(QRectF(1, height() - 1 - (height() - 2) * part, width() - 2, (height() - 2) * part), m_bar);
    p.setPen(QColor(96, 96, 96));
    // The rectangle is shrunk by one pixel so the right and bottom border lines fall inside the
    // widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    if (!m_text.isEmpty()) {
        p.setPen(m_font);
        p.drawText(rect(), Qt::AlignCenter, m_text);
    }
}

TVrDirection::TVrDirection(QWidget *parent)
    : QWidget(parent)
{
}

void TVrDirection::SetAngle(int degrees)
{
    if (degrees == m_angle)
        return;
    m_angle = degrees;
    update();
}

void TVrDirection::SetCaption(const QString &caption)
{
    m_caption = caption;
    update();
}

void TVrDirection::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The diameter leaves a 2-px margin on each side of the smaller dimension.
    const int d = std::min(width(), height()) - 4;
    const QPointF c(width() / 2.0, height() / 2.0);
    p.setPen(QPen(colors::kGray, 1));
    p.setBrush(QColor(24, 24, 24));
    p.drawEllipse(c, d / 2.0, d / 2.0);
    const double a = m_angle * M_PI / 180.0;
    // Because screen y grows downwards, the needle uses sin for x and minus cos for y, so 0°
    // points up and 90° points right. Its length of 0.42·d stays inside the 0.5·d radius.
    const QPointF tip(c.x() + std::sin(a) * d * 0.42, c.y() - std::cos(a) * d * 0.42);
    p.setPen(QPen(colors::kYellow, 2));
    p.drawLine(c, tip);
    if (!m_caption.isEmpty()) {
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignHCenter | Qt::AlignBottom, m_caption);
    }
}

TVrArrows::TVrArrows(QWidget *parent)
    : QWidget(parent)
{
}

void TVrArrows::SetLit(bool up, bool down)
{
    if (up == m_up && down == m_down)
        return;
    m_up = up;
    m_down = down;
    update();
}

void TVrArrows::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double w = width(), h = height();
    QPainterPath up;
    // The two triangles leave a 4-px gap around the middle line.
    up.moveTo(w / 2, 1);
    up.lineTo(w - 1, h / 2 - 2);
    up.lineTo(1, h / 2 - 2);
    up.closeSubpath();
    QPainterPath down;
    down.moveTo(w / 2, h - 1);
    down.lineTo(w - 1, h / 2 + 2);
    down.lineTo(1, h / 2 + 2);
    down.closeSubpath();
    // Unlit arrows are drawn in a dark shade of their lit colour, not hidden.
    p.fillPath(up, m_up ? colors::kLime : QColor(0, 64, 0));
    p.fillPath(down, m_down ? colors::kRed : QColor(64, 0, 0));
}

TOverlayImage::TOverlayImage(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Clearing here gives the picture the widget's initial size; before the widget is laid out,
    // that is at least 1×1.
    Clear();
}

void TOverlayImage::LineTo(QPoint to, const QColor &color)
{
    QPainter p(&m_image);
    p.setPen(QPen(color, 1));
    // The line starts where the previous LineTo or MoveTo left the pen, and the pen then moves to
    // `to`.
    p.drawLine(m_pen, to);
    m_pen = to;
    update();
}

void TOverlayImage::Ellipse(const QRect &box, const QColor &color)
{
    QPainter p(&m_image);
    p.setPen(QPen(color, 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(box);
    update();
}

void TOverlayImage::Clear()
{
    // The size is clamped to at least 1 so the image is never null while the widget has no size
    // yet.
    m_image = QImage(std::max(1, width()), std::max(1, height()), QImage::Format_ARGB32_Premultiplied);
    m_image.fill(Qt::transparent);
    m_pen = QPoint();
    update();
}

void TOverlayImage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawImage(0, 0, m_image);
}

void TOverlayImage::resizeEvent(QResizeEvent *e)
{
    // Keeps what was drawn; the newly uncovered part is transparent.
    QImage bigger(std::max(1, e->size().width()), std::max(1, e->size().height()), QImage::Format_ARGB32_Premultiplied);
    bigger.fill(Qt::transparent);
    QPainter p(&bigger);
    // The old picture is copied at the origin, so a smaller widget crops its right and bottom
    // parts.
    p.drawImage(0, 0, m_image);
    p.end();
    m_image = bigger;
}

} // namespace platform
