#pragma once

#include "platform/Colors.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QLabel>
#include <QWidget>

#include <array>
#include <vector>

class QPainter;

// Small LED-look widgets shared by the live-data windows.
namespace platform {

// One line of an LED dot-matrix display (the remote display's 20 characters):
// every character is drawn as 5 x 7 lit or dark dots.
class TVrMatrix : public QLabel {
    Q_OBJECT
public:
    explicit TVrMatrix(QWidget *parent = nullptr, int columns = 20);
    QString Text() const { return text(); }
    void SetText(const QString &t) { if (t != text()) setText(t); }
    int Columns() const { return m_columns; }
    void SetColors(const QColor &lit, const QColor &dark, const QColor &background);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    // One character cell (5 x 7 dots and the gap), drawn once per character.
    const QPixmap &cell(QChar c, double dot, qreal ratio);
    // One dot, dark or lit, drawn once for cells whose dots lie whole pixels apart.
    const QImage &dotPicture(bool lit, double dot, qreal ratio);
    static void drawDot(QPainter &p, QPointF centre, double dot);
    void followColors();

    int m_columns;
    QColor m_lit{0, 255, 64}, m_dark{0, 48, 16}, m_background = colors::kBlack;
    QHash<QChar, QPixmap> m_cells;
    std::array<QImage, 2> m_dots;   // dark, lit
    double m_cellDot = 0;
    qreal m_cellRatio = 0;
};

// The 5 x 7 dot pattern of a character: bit (4 - x) of row y is lit.
std::array<unsigned char, 7> MatrixGlyph(QChar c);

// A round user LED: on (its colour), off (grey).
class TLed : public QWidget {
    Q_OBJECT
public:
    explicit TLed(QWidget *parent = nullptr);
    bool Active() const { return m_active; }
    void SetActive(bool on);
    QColor Color() const { return m_color; }
    void SetColor(const QColor &c);
    void SetOffColor(const QColor &c) { m_off = c; update(); }
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    bool m_active = false;
    QColor m_color = colors::kLime;
    QColor m_off = colors::kGray;
};

// A raster of LED cells (the balance window's 32 x 32 field).
class TLedRaster : public QWidget {
    Q_OBJECT
public:
    explicit TLedRaster(int rows = 32, int columns = 32, QWidget *parent = nullptr);
    int Rows() const { return m_rows; }
    int Columns() const { return m_columns; }
    // Cell index = row * columns + column; an index outside the raster is ignored.
    void SetCell(int index, bool lit);
    bool Cell(int index) const;
    void Clear();
    // Lights exactly this one cell.
    void LightOnly(int row, int column);
    void SetLitColor(const QColor &c) { m_lit = c; update(); }
    QColor LitColor() const { return m_lit; }
    QSize sizeHint() const override { return {m_columns * 6, m_rows * 6}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int m_rows, m_columns;
    std::vector<bool> m_cells;
    QColor m_lit{0, 128, 0}, m_dark{32, 32, 32};
};

} // namespace platform
