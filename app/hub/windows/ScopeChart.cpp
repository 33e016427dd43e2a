#include "ScopeChart.h"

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
