#pragma once

#include "hub/model/ScopeStore.h"

#include <qcustomplot.h>

#include <QPointF>
#include <QVector>

namespace hub {

// One series of the scope chart, drawn straight from the recording: at each
// draw it reads the points its time axis shows, and the one on either side
// that the line leaves the view to, and maps them to pixels as the axes do.
// Nothing is copied into QCPGraph's data container, which stays empty; where
// QCPGraph would thin out the points (at least two a pixel) or draw anything
// but a plain line, the points in view are handed to QCPGraph for that draw.
// The picture is QCPGraph's.
class ScopeGraph : public QCPGraph {
public:
    ScopeGraph(QCPAxis *keyAxis, QCPAxis *valueAxis, const ScopeStore &store, int series);

    // The points a draw takes from the recording now (key, value), in order.
    QVector<QCPGraphData> PointsInView() const;
    // The pixels of those points, as the axes' coordToPixel gives them.
    QVector<QPointF> PixelsInView() const;

protected:
    void draw(QCPPainter *painter) override;

private:
    // A plain line on linear, unreversed axes: the drawing this class does itself.
    bool plainLine() const;
    // The pixels of the points in view.
    void mapPointsInView(QVector<QPointF> &lines) const;
    static bool allFinite(const QVector<QPointF> &lines);
    // The line through m_lines, all finite, with no gap.
    void drawWholeLine(QCPPainter *painter) const;

    const ScopeStore &m_store;
    const int m_series;
    QVector<QPointF> m_lines;   // kept: no allocation per draw
};

} // namespace hub
