#include "ScopeChart.h"

#include <algorithm>

namespace hub {

namespace {

// QCustomPlot's pixmap buffer, cleared to the chart's opaque background
// when it has one. The layers then draw over it as they would over the
// transparent buffer laid on that background.
class OpaqueStartBuffer : public QCPPaintBufferPixmap {
public:
    OpaqueStartBuffer(const QSize &size, double ratio, const ScopeChart &chart) : QCPPaintBufferPixmap(size, ratio), m_chart(chart) {}
    void clear(const QColor &color) override { QCPPaintBufferPixmap::clear(m_chart.OpaqueBackground().value_or(color)); }

private:
    const ScopeChart &m_chart;
};

} // namespace

ScopeChart::ScopeChart(QWidget *parent) : QCustomPlot(parent)
{
    SetOneOpaqueBuffer(true);
    connect(this, &QCustomPlot::beforeReplot, this, &ScopeChart::FitAxesToFont);
}

void ScopeChart::FitAxesToFont()
{
    // The default five numbers an axis, fewer where they would touch: a
    // number's height and half again between two along a value axis, its
    // width and as much again along the time axis.
    constexpr int kMostTicks = 5;
    const QRect plot = axisRect()->rect();
    for (QCPAxis *axis : axisRect()->axes()) {
        if (!axis->visible() || !axis->tickLabels())
            continue;
        const QFontMetrics fm(axis->tickLabelFont());
        const bool vertical = axis->orientation() == Qt::Vertical;
        const int room = vertical ? plot.height() : plot.width();
        const int each = vertical ? fm.height() * 3 / 2 : 2 * fm.horizontalAdvance(QStringLiteral("00000"));
        if (room > 0 && each > 0)
            axis->ticker()->setTickCount(std::clamp(room / each, 1, kMostTicks));
    }
    // The time axis's last number stands half past the plot's right end,
    // where the value axis on the right starts its numbers.
    if (xAxis && yAxis2 && yAxis2->visible()) {
        const QFontMetrics fm(xAxis->tickLabelFont());
        const int lastHalf = fm.horizontalAdvance(QString::number(qRound(xAxis->range().upper))) / 2;
        yAxis2->setTickLabelPadding(std::max(5, lastHalf + 2));
    }
}

void ScopeChart::SetOneOpaqueBuffer(bool on)
{
    m_opaque = on;
    if (QCPLayer *overlay = layer(QStringLiteral("overlay")))
        overlay->setMode(on ? QCPLayer::lmLogical : QCPLayer::lmBuffered);
    // The first buffer takes the layers from the bottom; the next replot sizes and maps it.
    QSharedPointer<QCPAbstractPaintBuffer> first;
    if (on)
        first.reset(new OpaqueStartBuffer(viewport().size(), bufferDevicePixelRatio(), *this));
    else
        first.reset(new QCPPaintBufferPixmap(viewport().size(), bufferDevicePixelRatio()));
    if (mPaintBuffers.isEmpty())
        mPaintBuffers.append(first);
    else
        mPaintBuffers.first() = first;
}

std::optional<QColor> ScopeChart::OpaqueBackground() const
{
    if (!m_opaque || !mBackgroundPixmap.isNull() || mBackgroundBrush.style() != Qt::SolidPattern || !mBackgroundBrush.isOpaque())
        return std::nullopt;
    return mBackgroundBrush.color();
}

void ScopeChart::paintEvent(QPaintEvent *event)
{
    // The opaque buffer covers the whole chart: the background under it would not show.
    if (!OpaqueBackground() || mPaintBuffers.isEmpty() || mPaintBuffers.first()->size() != size()
        || !qFuzzyCompare(mPaintBuffers.first()->devicePixelRatio(), 1.0)) {
        QCustomPlot::paintEvent(event);
        return;
    }
    QCPPainter painter(this);
    if (painter.isActive())
        for (const QSharedPointer<QCPAbstractPaintBuffer> &buffer : mPaintBuffers)
            buffer->draw(&painter);
}

} // namespace hub
