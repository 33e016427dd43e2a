/*
 * Draws dot-matrix and LED displays with QPainter. MatrixGlyph renders a character into a small
 * grayscale image, samples it down to 5 x 7 dot rows and caches the result per character.
 * TVrMatrix paints its label text with one such glyph per column. TLed paints one round lamp with
 * a gradient, and TLedRaster paints a grid of lit or dark cells. TLed's setters and SetCell
 * repaint only on a change; Clear and LightOnly always repaint.
 */
#include "LedMatrix.h"

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QPainter>

#include <array>

namespace platform {

// Each row holds 5 bits with the leftmost dot in bit 4. A space or null character gives all-dark
// rows.
std::array<unsigned char, 7> MatrixGlyph(QChar c)
{
    // The glyph is drawn once in a small image and sampled into 5 x 7 dots.
    static QHash<QChar, std::array<unsigned char, 7>> cache;
    auto it = cache.constFind(c);
    if (it != cache.constEnd())
        return *it;
    std::array<unsigned char, 7> rows{};
    if (!c.isSpace() && !c.isNull()) {
        constexpr int kW = 10, kH = 14;
        QImage img(kW, kH, QImage::Format_Grayscale8);
        img.fill(0);
        QPainter p(&img);
        QFont f(QStringLiteral("Monospace"));
        f.setStyleHint(QFont::TypeWriter);
        f.setPixelSize(kH);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(0, 0, kW, kH), Qt::AlignCenter, QString(c));
        p.end();
        // Each dot samples a 2 x 2 block of the 10 x 14 image and is lit when the four values sum
        // above 255: two pixels at 128 give 256 and light it, one white pixel (255) alone does
        // not.
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 5; ++x) {
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        sum += img.pixelColor(x * 2 + dx, y * 2 + dy).value();
                if (sum > 255)
                    rows[size_t(y)] |= (1u << (4 - x));
            }
    }
    cache.insert(c, rows);
    return rows;
}

TVrMatrix::TVrMatrix(QWidget *parent, int columns)
    : QLabel(parent), m_columns(columns)
{
    // The paint event fills the whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A display of fixed size: new text repaints the line and lays out nothing.
    setFixedSize(sizeHint());
}

void TVrMatrix::SetColors(const QColor &lit, const QColor &dark, const QColor &background)
{
    m_lit = lit;
    m_dark = dark;
    m_background = background;
    update();
}

// For 20 columns this is 366 by 30; the extra 6 is a 3-pixel margin on each side.
QSize TVrMatrix::sizeHint() const
{
    // 6 dots per character (5 and a gap), 8 rows, 3 pixels per dot.
    return {m_columns * 6 * 3 + 6, 8 * 3 + 6};
}

void TVrMatrix::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), m_background);
    const QString t = text();
    // The pitch fits 6 dots per column and 8 rows inside the margin, which is 3 at the hinted
    // size. A widget too small gives zero or less and shows only the background.
    const double dot = std::min((width() - 6) / double(m_columns * 6), (height() - 6) / 8.0);
    if (dot <= 0)
        return;
    // These offsets centre the grid on the middle of the first dot. The sixth dot of each column
    // and the eighth row are never drawn and stay as gaps.
    const double x0 = (width() - dot * m_columns * 6) / 2 + dot / 2;
    const double y0 = (height() - dot * 8) / 2 + dot / 2;
    const double r = dot * 0.42;
    p.setRenderHint(QPainter::Antialiasing, dot >= 3);
    p.setPen(Qt::NoPen);
    for (int col = 0; col < m_columns; ++col) {
        // Text past the last column is not shown; columns past the text show spaces.
        const auto rows = MatrixGlyph(col < t.size() ? t[col] : QChar(' '));
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 5; ++x) {
                const bool lit = rows[size_t(y)] & (1u << (4 - x));
                p.setBrush(lit ? m_lit : m_dark);
                p.drawEllipse(QPointF(x0 + (col * 6 + x) * dot, y0 + y * dot), r, r);
            }
    }
}

TLed::TLed(QWidget *parent) : QWidget(parent) {}

void TLed::SetActive(bool on)
{
    if (on != m_active) {
        m_active = on;
        update();
    }
}

void TLed::SetColor(const QColor &c)
{
    if (c != m_color) {
        m_color = c;
        update();
    }
}

void TLed::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The circle is 2 pixels under the smaller side so its 1-pixel rim stays inside; the light
    // spot sits up and left of centre.
    const int d = std::min(width(), height()) - 2;
    const QRectF r((width() - d) / 2.0, (height() - d) / 2.0, d, d);
    QRadialGradient g(r.center() - QPointF(d / 5.0, d / 5.0), d / 1.5);
    const QColor base = m_active ? m_color : m_off;
    g.setColorAt(0, base.lighter(160));
    g.setColorAt(1, base.darker(m_active ? 110 : 160));
    p.setBrush(g);
    p.setPen(QPen(Qt::black, 1));
    p.drawEllipse(r);
}

// Cells are stored row by row, index = row * columns + column.
TLedRaster::TLedRaster(int rows, int columns, QWidget *parent)
    : QWidget(parent), m_rows(rows), m_columns(columns), m_cells(size_t(rows * columns), false)
{
}

// An index out of range is ignored here, and Cell reports it as dark.
void TLedRaster::SetCell(int index, bool lit)
{
    if (index < 0 || index >= int(m_cells.size()) || m_cells[size_t(index)] == lit)
        return;
    m_cells[size_t(index)] = lit;
    update();
}

bool TLedRaster::Cell(int index) const
{
    return index >= 0 && index < int(m_cells.size()) && m_cells[size_t(index)];
}

void TLedRaster::Clear()
{
    std::fill(m_cells.begin(), m_cells.end(), false);
    update();
}

void TLedRaster::LightOnly(int row, int column)
{
    std::fill(m_cells.begin(), m_cells.end(), false);
    if (row >= 0 && row < m_rows && column >= 0 && column < m_columns)
        m_cells[size_t(row * m_columns + column)] = true;
    update();
}

void TLedRaster::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    const double cw = width() / double(m_columns), ch = height() / double(m_rows);
    for (int r = 0; r < m_rows; ++r)
        for (int c = 0; c < m_columns; ++c)
            p.fillRect(QRectF(c * cw + 1, r * ch + 1, cw - 2, ch - 2),
                       m_cells[size_t(r * m_columns + c)] ? m_lit : m_dark);
}

} // namespace platform
