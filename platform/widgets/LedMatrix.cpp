/*
 * Draws LED-look displays: a line of dot-matrix characters, a round LED and a grid of LED cells.
 * MatrixGlyph draws a character once into a 10 x 14 grey image, samples it into 5 x 7 dot bits and
 * caches them for every display. TVrMatrix turns each glyph into a pixmap cell for its current dot
 * size and device pixel ratio, so painting a line is one pixmap copy per column. SetColors, or a
 * new dot size or ratio, empties those caches. TLed and TLedRaster keep their state in fields and
 * repaint only through update().
 */
#include "LedMatrix.h"

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QPainter>

#include <array>
#include <cmath>
#include <cstring>

namespace platform {

std::array<unsigned char, 7> MatrixGlyph(QChar c)
{
    // The glyph is drawn once in a small image and sampled into 5 x 7 dots.
    static QHash<QChar, std::array<unsigned char, 7>> cache;
    // The cache is static to this function and is only ever added to, so each character is sampled
    // once for the whole program.
    auto it = cache.constFind(c);
    if (it != cache.constEnd())
        return *it;
    std::array<unsigned char, 7> rows{};
    // A space or null character skips the drawing and keeps all seven rows zero, which means every
    // dot is dark.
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
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 5; ++x) {
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        sum += img.constScanLine(y * 2 + dy)[x * 2 + dx];
                // Each dot sums a 2 x 2 block of grey pixels and lights when the sum passes 255.
                // Two pixels at 200 (sum 400) light it; one pure white pixel alone (255) does not.
                // Column x sets bit 4 - x, so the leftmost dot is 16.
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
    // paintEvent fills the whole rect first, so Qt need not clear the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A display of fixed size: new text repaints the line and lays out nothing.
    setFixedSize(sizeHint());
    followColors();
}

// The palette names the colours the dots are drawn in, for whoever asks the
// label what its text looks like.
void TVrMatrix::followColors()
{
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, m_lit);
    pal.setColor(QPalette::Window, m_background);
    setPalette(pal);
}

void TVrMatrix::SetColors(const QColor &lit, const QColor &dark, const QColor &background)
{
    m_lit = lit;
    m_dark = dark;
    m_background = background;
    followColors();
    // Cells and dot pictures carry the old colours baked in, so they must be drawn again.
    m_cells.clear();
    m_dots = {};
    update();
}

// The 6 pixels are a 3-pixel margin on each side, which paintEvent subtracts again. With 20
// columns this gives 20*6*3+6 = 366 by 8*3+6 = 30.
QSize TVrMatrix::sizeHint() const
{
    // 6 dots per character (5 and a gap), 8 rows, 3 pixels per dot.
    return {m_columns * 6 * 3 + 6, 8 * 3 + 6};
}

const QPixmap &TVrMatrix::cell(QChar c, double dot, qreal ratio)
{
    // Cells are valid for one dot size and ratio only. Any change drops every cell and both dot
    // pictures.
    if (dot != m_cellDot || ratio != m_cellRatio) {
        m_cells.clear();
        m_dots = {};
        m_cellDot = dot;
        m_cellRatio = ratio;
    }
    auto it = m_cells.find(c);
    if (it != m_cells.end())
        return *it;
    // A cell is 6 x 8 dots, the last column and row being the gap. For dot 3 and ratio 1.5 it is
    // 27 x 36 device pixels.
    const QSize size(int(std::ceil(6 * dot * ratio)), int(std::ceil(8 * dot * ratio)));
    const auto rows = MatrixGlyph(c);
    // Dots a whole number of pixels apart look alike: each is then a copy of
    // one drawn dot, lit or dark, its pixels copied row by row.
    if (dot * ratio == std::floor(dot * ratio)) {
        const int d = int(dot * ratio);
        QImage image(size, dotPicture(false, dot, ratio).format());
        image.fill(m_background);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 5; ++x) {
                const QImage &one = dotPicture(rows[size_t(y)] & (1u << (4 - x)), dot, ratio);
                const qsizetype bytes = qsizetype(d) * one.depth() / 8;
                for (int line = 0; line < d; ++line)
                    std::memcpy(image.scanLine(y * d + line) + x * bytes, one.constScanLine(line), size_t(bytes));
            }
        QPixmap pm = QPixmap::fromImage(std::move(image));
        pm.setDevicePixelRatio(ratio);
        return *m_cells.insert(c, pm);
    }
    // When dots fall between pixels, each dot is painted on its own.
    QPixmap pm(size);
    pm.setDevicePixelRatio(ratio);
    pm.fill(m_background);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, dot >= 3);
    p.setPen(Qt::NoPen);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 5; ++x) {
            p.setBrush(rows[size_t(y)] & (1u << (4 - x)) ? m_lit : m_dark);
            drawDot(p, QPointF((x + 0.5) * dot, (y + 0.5) * dot), dot);
        }
    p.end();
    return *m_cells.insert(c, pm);
}

void TVrMatrix::drawDot(QPainter &p, QPointF centre, double dot)
{
    // A radius of 0.42 pitch makes a diameter of 0.84, leaving a gap of 0.16 pitch between
    // neighbours. For dot 3 the radius is 1.26.
    const double r = dot * 0.42;
    p.drawEllipse(centre, r, r);
}

const QImage &TVrMatrix::dotPicture(bool lit, double dot, qreal ratio)
{
    // Index 0 is the dark dot and 1 the lit one. Each is drawn on first use and kept until
    // SetColors or a size change clears m_dots.
    QImage &picture = m_dots[lit ? 1 : 0];
    if (picture.isNull()) {
        // Drawn as a pixmap is, then read back: the cells are pixmaps.
        QPixmap drawn(QSize(int(dot * ratio), int(dot * ratio)));
        drawn.setDevicePixelRatio(ratio);
        drawn.fill(m_background);
        QPainter p(&drawn);
        p.setRenderHint(QPainter::Antialiasing, dot >= 3);
        p.setPen(Qt::NoPen);
        p.setBrush(lit ? m_lit : m_dark);
        drawDot(p, QPointF(0.5 * dot, 0.5 * dot), dot);
        p.end();
        picture = drawn.toImage();
    }
    return picture;
}

void TVrMatrix::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), m_background);
    const QString t = text();
    // The largest pitch that fits both ways after the margins. At 366 x 30 with 20 columns,
    // 360/120 = 3 and 24/8 = 3, so dot is 3.
    const double dot = std::min((width() - 6) / double(m_columns * 6), (height() - 6) / 8.0);
    if (dot <= 0)
        return;
    // Each character is a ready-drawn cell: a new text costs one copy per column.
    const double x0 = (width() - dot * m_columns * 6) / 2;
    const double y0 = (height() - dot * 8) / 2;
    const qreal ratio = devicePixelRatioF();
    // Columns past the end of the text show a space. Characters past m_columns are not drawn.
    for (int col = 0; col < m_columns; ++col)
        p.drawPixmap(QPointF(x0 + col * 6 * dot, y0), cell(col < t.size() ? t[col] : QChar(' '), dot, ratio));
}

TLed::TLed(QWidget *parent) : QWidget(parent) {}

void TLed::SetActive(bool on)
{
    // Only a real change repaints.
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
    // Two pixels are left for the 1-pixel black outline. The highlight sits up and to the left by
    // d/5, and the off state darkens more towards the edge.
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

// Starts with rows * columns dark cells.
TLedRaster::TLedRaster(int rows, int columns, QWidget *parent)
    : QWidget(parent), m_rows(rows), m_columns(columns), m_cells(size_t(rows * columns), false)
{
}

void TLedRaster::SetCell(int index, bool lit)
{
    // An index out of range, or one that already has this state, returns without repainting.
    if (index < 0 || index >= int(m_cells.size()) || m_cells[size_t(index)] == lit)
        return;
    m_cells[size_t(index)] = lit;
    update();
}

bool TLedRaster::Cell(int index) const
{
    // An index out of range reads as dark.
    return index >= 0 && index < int(m_cells.size()) && m_cells[size_t(index)];
}

void TLedRaster::Clear()
{
    std::fill(m_cells.begin(), m_cells.end(), false);
    update();
}

// A row or column out of range leaves every cell dark, but the raster still repaints.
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

#include "moc_LedMatrix.cpp"
