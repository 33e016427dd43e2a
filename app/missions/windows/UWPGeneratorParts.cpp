/*
 * Builds the small widgets of the generator window: a titled row of radio buttons read and set by
 * index, colour combo boxes and the preview picture of each pattern. A colour box keeps a packed
 * colour integer as each item's data and shows it as a bordered swatch. colourOf unpacks that
 * integer with red in the low byte. SetColourBoxValue appends any value it cannot find, so every
 * stored colour can be selected. Each picture is painted fresh into its own pixmap on every call,
 * and no state is shared between calls.
 */
#include "UWPGeneratorParts.h"

#include <QComboBox>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

namespace missions {

TRadioGroup::TRadioGroup(const QString &title, const QStringList &items, QWidget *parent)
    : QGroupBox(title, parent)
{
    // The buttons are laid out in the order of items, so a button's position in m_buttons is its
    // item index.
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    for (const QString &item : items) {
        auto *b = new QRadioButton(item, this);
        m_buttons << b;
        layout->addWidget(b);
    }
    // The first button is checked at once, so ItemIndex starts at 0 rather than -1; with no items
    // the call is ignored.
    SetItemIndex(0);
}

int TRadioGroup::ItemIndex() const
{
    // Returns the first checked button's position, or -1 when none is checked. Radio buttons that
    // share a parent are auto-exclusive by default, so at most one is checked.
    for (int i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i]->isChecked())
            return i;
    return -1;
}

void TRadioGroup::SetItemIndex(int index)
{
    // An index outside the list is ignored and the previous choice stays.
    if (index >= 0 && index < m_buttons.size())
        m_buttons[index]->setChecked(true);
}

namespace {

// The class library's sixteen standard colours.
constexpr int kStandardColours[] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x808080,
                                    0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

// Unpacks the packed value: 0x123456 gives red 0x56, green 0x34 and blue 0x12; bits above the
// third byte are ignored.
QColor colourOf(int value) { return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF); }

QIcon swatch(int value)
{
    // The 40 by 12 size matches the icon size FillColourBox sets, so the swatch is shown unscaled.
    QPixmap pm(40, 12);
    pm.fill(colourOf(value));
    QPainter p(&pm);
    p.setPen(Qt::darkGray);
    // The rectangle is shrunk by one pixel so its right and bottom edges fall inside the pixmap.
    p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
    return QIcon(pm);
}

void addColour(QComboBox *box, int value)
{
    // The item has no text; the value goes in as item data so that findData and ColourBoxValue can
    // match it, and the tooltip gives the colour's #rrggbb name.
    box->addItem(swatch(value), QString(), value);
    box->setItemData(box->count() - 1, colourOf(value).name(), Qt::ToolTipRole);
}

} // namespace

void FillColourBox(QComboBox *box)
{
    // Clearing first means a second call does not duplicate the list.
    box->clear();
    box->setIconSize(QSize(40, 12));
    for (int value : kStandardColours)
        addColour(box, value);
}

int ColourBoxValue(const QComboBox *box)
{
    // With no current item the data is invalid and toInt gives 0.
    return box->currentData().toInt();
}

void SetColourBoxValue(QComboBox *box, int value)
{
    // Masked to 24 bits so that a value with high bits set still matches the list's entries.
    value &= 0xFFFFFF;
    int i = box->findData(value);
    // An unknown colour is appended, so the list grows by one for each new distinct value.
    if (i < 0) {
        addColour(box, value);
        i = box->count() - 1;
    }
    box->setCurrentIndex(i);
}

QPixmap PatternPicture(PatternKind kind)
{
    QPixmap pm(150, 70);
    pm.fill(QColor(16, 16, 16));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QPen route(QColor(255, 200, 0), 1.5);
    const QBrush dot(Qt::white);
    auto point = [&](QPointF at) {
        p.setPen(Qt::NoPen);
        p.setBrush(dot);
        p.drawEllipse(at, 3, 3);
    };
    switch (kind) {
    case PatternKind::Area: {
        // Three rows of four points flown as a serpentine.
        QPolygonF path;
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 4; ++col) {
                // Even rows run left to right and odd rows run back: row 1, col 0 gives c = 3, so
                // x = 120.
                const int c = row % 2 == 0 ? col : 3 - col;
                // The x values are 30 to 120 and the y values are 58, 36 and 14, so the rows climb
                // up the picture.
                path << QPointF(30 + c * 30, 58 - row * 22);
            }
        p.setPen(route);
        p.drawPolyline(path);
        for (const QPointF &at : path)
            point(at);
        p.setPen(Qt::green);
        // The X sits just left of the first point at (30, 58).
        p.drawText(QRectF(2, 48, 24, 18), Qt::AlignCenter, QStringLiteral("X"));
        break;
    }
    case PatternKind::Circle: {
        const QPointF centre(75, 35);
        p.setPen(QPen(Qt::gray, 1, Qt::DotLine));
        p.drawEllipse(centre, 28, 28);
        for (int i = 0; i < 8; ++i) {
            // Eight points 45 degrees apart, counted clockwise from the top: sin gives x, and -cos
            // gives y because screen y grows downward.
            const double a = i * M_PI / 4;
            const QPointF at = centre + QPointF(28 * std::sin(a), -28 * std::cos(a));
            p.setPen(QPen(QColor(255, 200, 0), 1));
            // A short tick from each point, 30 percent of the way toward the centre.
            p.drawLine(at, at + (centre - at) * 0.3);
            point(at);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::red);
        p.drawEllipse(centre, 4, 4);
        break;
    }
    case PatternKind::Panorama: {
        const QPointF centre(75, 35);
        p.setPen(route);
        for (int i = 0; i < 8; ++i) {
            const double a = i * M_PI / 4;
            const QPointF tip = centre + QPointF(26 * std::sin(a), -26 * std::cos(a));
            p.drawLine(centre, tip);
            p.drawEllipse(tip, 2, 2);
        }
        point(centre);
        break;
    }
    case PatternKind::Grid: {
        p.setPen(QPen(Qt::gray, 1, Qt::DotLine));
        // Dotted grid lines every 20 pixels in both directions.
        for (int x = 15; x < 150; x += 20)
            p.drawLine(x, 0, x, 70);
        for (int y = 5; y < 70; y += 20)
            p.drawLine(0, y, 150, y);
        p.setPen(QPen(QColor(192, 192, 192), 1, Qt::DotLine));
        // Rings of radius 16, 32 and 48 share the centre (75, 45); the outermost is drawn solid
        // magenta.
        p.drawEllipse(QPointF(75, 45), 16, 16);
        p.drawEllipse(QPointF(75, 45), 32, 32);
        p.setPen(QPen(Qt::magenta, 2));
        p.drawEllipse(QPointF(75, 45), 48, 48);
        break;
    }
    }
    return pm;
}

} // namespace missions

#include "moc_UWPGeneratorParts.cpp"
