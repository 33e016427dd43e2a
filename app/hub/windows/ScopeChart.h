#pragma once

#include <qcustomplot.h>

#include <optional>

namespace hub {

// The scope's chart: QCustomPlot with the same picture, painted with less
// work. Its layers are drawn into one buffer (the overlay layer holds only
// the selection rectangle, which this chart never shows), and while the
// background is an opaque colour that buffer starts filled with it instead of
// transparent: the window then copies it instead of blending every pixel
// over the background it painted first.
class ScopeChart : public QCustomPlot {
public:
    explicit ScopeChart(QWidget *parent = nullptr);

    // QCustomPlot's own buffers when off (the same picture).
    void SetOneOpaqueBuffer(bool on);
    // The colour the buffer starts with, or none (transparent).
    std::optional<QColor> OpaqueBackground() const;
    // As many numbers along each axis as stand apart in the axes' font, and
    // the value axis's numbers clear of the time axis's last one.
    void FitAxesToFont();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_opaque = true;
};

} // namespace hub
