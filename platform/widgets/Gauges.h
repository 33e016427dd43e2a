#pragma once

#include "platform/Colors.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>

// Meter controls of the map window's OSD panel, in place of the original
// gauge, meter and compass controls: a bar with a range and a text, a
// direction dial, and the two climb arrows; and the transparent drawing
// surface laid over the map. None needs signals of its own, so none needs moc.
namespace platform {

// A bar filled from Min to Position, with an optional centred text.
class TVrGauge : public QWidget {
public:
    explicit TVrGauge(Qt::Orientation orientation = Qt::Horizontal, QWidget *parent = nullptr);
    int Min() const { return m_min; }
    int Max() const { return m_max; }
    int Position() const { return m_position; }
    QString Text() const { return m_text; }
    void SetRange(int min, int max);
    void SetPosition(int position);
    void SetText(const QString &text);
    void SetColors(const QColor &bar, const QColor &background, const QColor &font);
    QColor BackgroundColor() const { return m_background; }
    QColor FontColor() const { return m_font; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    Qt::Orientation m_orientation;
    int m_min = 0, m_max = 100, m_position = 0;
    QString m_text;
    QColor m_bar{0, 200, 0}, m_background = colors::kBlack, m_font = colors::kSilver;
};

// A round dial with a needle: 0 degrees up, clockwise; a caption below.
class TVrDirection : public QWidget {
public:
    explicit TVrDirection(QWidget *parent = nullptr);
    int Angle() const { return m_angle; }
    void SetAngle(int degrees);
    QString Caption() const { return m_caption; }
    void SetCaption(const QString &caption);
    QSize sizeHint() const override { return {44, 44}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int m_angle = 0;
    QString m_caption;
};

// Two arrows, up and down, each lit or dark.
class TVrArrows : public QWidget {
public:
    explicit TVrArrows(QWidget *parent = nullptr);
    bool UpLit() const { return m_up; }
    bool DownLit() const { return m_down; }
    void SetLit(bool up, bool down);
    QSize sizeHint() const override { return {14, 30}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    bool m_up = false, m_down = false;
};

// A transparent picture the size of the widget, drawn on with a pen that
// keeps its position between calls (move to, line to), as a canvas does.
class TOverlayImage : public QWidget {
public:
    explicit TOverlayImage(QWidget *parent = nullptr);
    QImage &Picture() { return m_image; }
    const QImage &Picture() const { return m_image; }
    QPoint PenPos() const { return m_pen; }
    void MoveTo(QPoint p) { m_pen = p; }
    void LineTo(QPoint p, const QColor &color);
    void Ellipse(const QRect &box, const QColor &color);
    // Empties the picture; the pen goes back to (0, 0).
    void Clear();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    QImage m_image;
    QPoint m_pen;
};

} // namespace platform
