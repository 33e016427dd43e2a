#include "ValueLabel.h"

#include <QEvent>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QStyleOption>
#include <QTextLayout>

#include <cmath>

namespace hub {

namespace {

// Text positions are kept in 1/64 pixel, cut toward zero, as the text layout
// keeps them.
qreal toLayoutUnits(qreal v) { return qreal(int(v * 64)) / 64; }

struct LaidOut {
    QList<QGlyphRun> runs;
    qreal advance = 0, ascent = 0, height = 0;
};

LaidOut layOut(const QString &text, const QFont &font, QPaintDevice *device)
{
    QTextLayout layout(text, font, device);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    LaidOut out;
    if (!line.isValid())
        return out;
    out.runs = layout.glyphRuns();
    out.advance = line.horizontalAdvance();
    out.ascent = line.ascent();
    // The line's own height, not rounded up as QTextLine::height() gives it:
    // the text is centred with it.
    out.height = line.ascent() + line.descent();
    return out;
}

} // namespace

ValueLabel::ValueLabel(const QString &text, QWidget *parent, const QString &characters)
    : QLabel(text, parent)
    , m_characters(characters)
{
}

void ValueLabel::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::FontChange)
        m_glyphs.reset();
    QLabel::changeEvent(e);
}

const ValueLabel::Glyphs &ValueLabel::glyphs()
{
    if (!m_glyphs) {
        // Taken once per font, characters and screen resolution for all
        // labels: laying the characters out is what costs.
        static QHash<QString, std::shared_ptr<const Glyphs>> shared;
        const QString key = font().key() + QLatin1Char('|') + m_characters + QLatin1Char('|')
                            + QString::number(logicalDpiX()) + QLatin1Char('x') + QString::number(logicalDpiY())
                            + QLatin1Char('@') + QString::number(devicePixelRatioF());
        auto &entry = shared[key];
        if (!entry)
            entry = std::make_shared<const Glyphs>(takeGlyphs(m_characters, font(), this));
        m_glyphs = entry;
    }
    return *m_glyphs;
}

ValueLabel::Glyphs ValueLabel::takeGlyphs(const QString &chars, const QFont &font, QPaintDevice *device)
{
    Glyphs g;
    if (chars.isEmpty())
        return g;
    bool first = true;
    for (QChar c : chars) {
        if (c.unicode() >= g.known.size())
            return g;
        const LaidOut one = layOut(QString(c), font, device);
        if (one.runs.size() != 1 || one.runs[0].glyphIndexes().size() != 1)
            return g;
        // One font and one line height for all of them.
        if (!first && (one.runs[0].rawFont() != g.rawFont || one.ascent != g.ascent || one.height != g.lineHeight))
            return g;
        first = false;
        g.rawFont = one.runs[0].rawFont();
        g.ascent = one.ascent;
        g.lineHeight = one.height;
        const auto k = size_t(c.unicode());
        g.glyph[k] = one.runs[0].glyphIndexes()[0];
        g.advance[k] = one.advance;
        g.known[k] = true;
    }
    // Every character beside every other: the same glyphs, one advance after
    // the other (no kerning, no ligatures).
    QString pairs;
    for (QChar a : chars)
        for (QChar b : chars)
            pairs += QString(a) + b;
    const LaidOut all = layOut(pairs, font, device);
    if (all.runs.size() != 1 || all.runs[0].rawFont() != g.rawFont || all.ascent != g.ascent || all.height != g.lineHeight)
        return g;
    const QVector<quint32> indexes = all.runs[0].glyphIndexes();
    const QVector<QPointF> at = all.runs[0].positions();
    if (indexes.size() != pairs.size() || at.size() != pairs.size())
        return g;
    qreal x = at[0].x();
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        const auto k = size_t(pairs[i].unicode());
        if (indexes[i] != g.glyph[k] || at[i].x() != x || at[i].y() != at[0].y())
            return g;
        x += g.advance[k];
    }
    if (x - at[0].x() != all.advance)
        return g;
    g.usable = true;
    return g;
}

bool ValueLabel::drawFromGlyphs()
{
    // What QLabel does for a plain, vertically centred line without frame,
    // margin, indent or style sheet; anything else goes the QLabel way.
    const Qt::Alignment horizontal = alignment() & Qt::AlignHorizontal_Mask;
    if ((alignment() & Qt::AlignVertical_Mask) != Qt::AlignVCenter
        || (horizontal != Qt::AlignLeft && horizontal != Qt::AlignRight && horizontal != Qt::AlignHCenter)
        || frameWidth() != 0 || margin() != 0 || indent() > 0
        || wordWrap() || !isEnabled() || textFormat() == Qt::RichText || layoutDirection() != Qt::LeftToRight
        || (textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable))
        || testAttribute(Qt::WA_StyleSheet))
        return false;
    const QString t = text();
    if (t.isEmpty())
        return false;
    const Glyphs &g = glyphs();
    if (!g.usable)
        return false;
    m_indexes.resize(t.size());
    m_positions.resize(t.size());
    qreal width = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (c >= g.known.size() || !g.known[c])
            return false;
        m_indexes[i] = g.glyph[c];
        m_positions[i] = QPointF(width, 0);
        width += g.advance[c];
    }
    const QRect r = contentsRect();
    const qreal xoff = horizontal == Qt::AlignRight ? r.width() - width
                       : horizontal == Qt::AlignHCenter ? (r.width() - width) / 2 : 0;
    const qreal yoff = (r.height() - g.lineHeight) / 2;
    // Text wider or higher than the label is clipped: QLabel's way.
    if (width > r.width() || yoff < 0)
        return false;
    const QPointF origin(toLayoutUnits(r.x() + xoff), toLayoutUnits(r.y() + yoff) + g.ascent);
    QPainter p(this);
    QStyleOption opt;
    opt.initFrom(this);
    p.setPen(QPen(opt.palette.brush(foregroundRole()), p.pen().widthF()));
    QGlyphRun run;
    run.setRawFont(g.rawFont);
    run.setGlyphIndexes(m_indexes);
    run.setPositions(m_positions);
    p.drawGlyphRun(origin, run);
    return true;
}

void ValueLabel::paintEvent(QPaintEvent *e)
{
    if (!drawFromGlyphs())
        QLabel::paintEvent(e);
}

} // namespace hub
