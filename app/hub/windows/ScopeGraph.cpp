#include "ScopeGraph.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace hub {

ScopeGraph::ScopeGraph(QCPAxis *keyAxis, QCPAxis *valueAxis, const ScopeStore &store, int series)
    : QCPGraph(keyAxis, valueAxis), m_store(store), m_series(series)
{
}

QVector<QCPGraphData> ScopeGraph::PointsInView() const
{
    QVector<QCPGraphData> points;
    if (!keyAxis())
        return points;
    const QCPRange r = keyAxis()->range();
    const auto [first, last] = m_store.SeriesRowsInView(m_series, r.lower, r.upper);
    m_store.ForEachPoint(m_series, first, last, [&points](int key, double value) { points.append(QCPGraphData(key, value)); });
    return points;
}

QVector<QPointF> ScopeGraph::PixelsInView() const
{
    QVector<QPointF> pixels;
    if (keyAxis() && valueAxis() && plainLine())
        mapPointsInView(pixels);
    return pixels;
}

bool ScopeGraph::plainLine() const
{
    const auto linear = [](const QCPAxis *a, Qt::Orientation o) {
        return a->orientation() == o && a->scaleType() == QCPAxis::stLinear && !a->rangeReversed();
    };
    return lineStyle() == lsLine && scatterStyle().isNone() && brush().style() == Qt::NoBrush && selection().isEmpty()
           && linear(keyAxis(), Qt::Horizontal) && linear(valueAxis(), Qt::Vertical);
}

void ScopeGraph::mapPointsInView(QVector<QPointF> &lines) const
{
    // QCPAxis::coordToPixel of a linear, unreversed axis, its terms taken
    // once: the same operations in the same order give the same pixels.
    const QCPRange kr = keyAxis()->range(), vr = valueAxis()->range();
    const double kLower = kr.lower, kSize = kr.size(), kWidth = keyAxis()->axisRect()->width(), kLeft = keyAxis()->axisRect()->left();
    const double vLower = vr.lower, vSize = vr.size(), vHeight = valueAxis()->axisRect()->height(),
                 vBottom = valueAxis()->axisRect()->bottom();
    const auto [first, last] = m_store.SeriesRowsInView(m_series, kr.lower, kr.upper);
    lines.resize(std::max(0, last - first));
    QPointF *out = lines.data();
    m_store.ForEachPoint(m_series, first, last, [&out, kLower, kSize, kWidth, kLeft, vLower, vSize, vHeight, vBottom](int key, double value) {
        *out++ = QPointF((key - kLower) / kSize * kWidth + kLeft, vBottom - (value - vLower) / vSize * vHeight);
    });
    lines.resize(out - lines.constData());
}

bool ScopeGraph::allFinite(const QVector<QPointF> &lines)
{
    return std::all_of(lines.cbegin(), lines.cend(), [](const QPointF &p) { return std::isfinite(p.y()); });
}

void ScopeGraph::drawWholeLine(QCPPainter *painter) const
{
    // QCPGraph's line drawing without its search for gaps, of which a line
    // of finite values has none: a pen of 1 px becomes cosmetic (the same
    // pixels, drawn faster), and the line one polyline.
    if (painter->pen().style() == Qt::NoPen || painter->pen().color().alpha() == 0)
        return;
    applyDefaultAntialiasingHint(painter);
    if (qFuzzyCompare(painter->pen().widthF(), 1.0)) {
        QPen cosmetic = painter->pen();
        cosmetic.setWidth(0);
        painter->setPen(cosmetic);
    }
    painter->drawPolyline(m_lines.constData(), int(m_lines.size()));
}

void ScopeGraph::draw(QCPPainter *painter)
{
    if (!keyAxis() || !valueAxis() || keyAxis()->range().size() <= 0 || m_store.PointCount(m_series) == 0)
        return;
    if (lineStyle() == lsNone && scatterStyle().isNone())
        return;
    if (plainLine()) {
        mapPointsInView(m_lines);
        // QCPGraph thins out lines with at least two points a pixel.
        const double span = m_lines.isEmpty() ? 0 : qAbs(m_lines.constFirst().x() - m_lines.constLast().x());
        const int most = 2 * span + 2 < double(std::numeric_limits<int>::max()) ? int(2 * span + 2) : std::numeric_limits<int>::max();
        if (!adaptiveSampling() || m_lines.size() < most) {
            // What QCPGraph::draw does for an unselected plain line.
            painter->setPen(pen());
            painter->setBrush(Qt::NoBrush);
            if (allFinite(m_lines) && !painter->modes().testFlag(QCPPainter::pmVectorized))
                drawWholeLine(painter);
            else
                drawLinePlot(painter, m_lines);   // breaks the line at nan and inf
            return;
        }
    }
    // Thinned out, or more than a line: QCPGraph draws the points in view.
    data()->set(PointsInView(), true);
    QCPGraph::draw(painter);
    data()->clear();
}

} // namespace hub
