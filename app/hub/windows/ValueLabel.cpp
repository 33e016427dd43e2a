#include "ValueLabel.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QPaintEvent>
#include <QMovie>
#include <QPicture>
#include <QTextDocument>
#include <QTextLayout>

#include <cmath>
#include <optional>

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

// Everything QLabel measures a plain text with (no pixmap, no rich text, no
// mnemonic, no style sheet): equal keys give equal size hints.
struct HintKey {
    QFont font;
    QString text;
    Qt::Alignment alignment;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    int indent = 0, margin = 0, frameWidth = 0, dpiX = 0, dpiY = 0;
    QMargins contents;
    QSize minimum, maximum;
    bool operator==(const HintKey &) const = default;
};

struct MeasuredHints {
    HintKey key;
    QSize hint, minimum;
};

// The last few measurements: the hub's labels are measured one after the
// other, all alike. Fonts found anew may measure otherwise.
std::array<std::optional<MeasuredHints>, 4> &measured()
{
    static std::array<std::optional<MeasuredHints>, 4> recent;
    static const bool cleared = [] {
        QObject::connect(qApp, &QGuiApplication::fontDatabaseChanged, qApp, [] { recent.fill(std::nullopt); });
        return true;
    }();
    Q_UNUSED(cleared);
    return recent;
}

// The glyph tables, taken once per font, characters and screen resolution for
// all labels (laying the characters out is what costs), and the first texts.
template<class T>
QHash<QString, std::shared_ptr<const T>> &sharedLayouts()
{
    static QHash<QString, std::shared_ptr<const T>> shared;
    return shared;
}

} // namespace

ValueLabel::ValueLabel(const QString &text, QWidget *parent, const QString &characters)
    : QLabel(text, parent)
    , m_characters(characters)
    , m_firstText(text)
{
}

void ValueLabel::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::FontChange) {
        m_glyphs.reset();
        m_glyphsKey.clear();
    }
    QLabel::changeEvent(e);
}

QString ValueLabel::glyphsKey() const
{
    // Kept until the font changes, as the glyphs are.
    if (m_glyphsKey.isEmpty())
        m_glyphsKey = font().key() + QLatin1Char('|') + m_characters + QLatin1Char('|')
                      + QString::number(logicalDpiX()) + QLatin1Char('x') + QString::number(logicalDpiY())
                      + QLatin1Char('@') + QString::number(devicePixelRatioF());
    return m_glyphsKey;
}

const ValueLabel::Glyphs &ValueLabel::glyphs()
{
    if (!m_glyphs) {
        auto &entry = sharedLayouts<Glyphs>()[glyphsKey()];
        if (!entry)
            entry = std::make_shared<const Glyphs>(takeGlyphs(m_characters, font(), this));
        m_glyphs = entry;
    }
    return *m_glyphs;
}

const ValueLabel::WholeText *ValueLabel::firstText(const QString &text)
{
    if (m_glyphs || text != m_firstText)
        return nullptr;
    const QString key = glyphsKey();
    if (sharedLayouts<Glyphs>().contains(key))
        return nullptr;
    // Kept until the glyphs are taken: a few texts at the most.
    auto &shared = sharedLayouts<WholeText>();
    auto &entry = shared[key + QLatin1Char('|') + text];
    if (!entry) {
        if (shared.size() > 16) {
            shared.clear();
            return firstText(text);
        }
        entry = std::make_shared<const WholeText>(layOutWhole(text, font(), this));
    }
    return entry.get();
}

ValueLabel::WholeText ValueLabel::layOutWhole(const QString &text, const QFont &font, QPaintDevice *device)
{
    WholeText w;
    const LaidOut all = layOut(text, font, device);
    if (all.runs.size() != 1)
        return w;
    const QVector<QPointF> at = all.runs[0].positions();
    for (const QPointF &p : at)
        if (p.y() != at[0].y())
            return w;
    w.rawFont = all.runs[0].rawFont();
    w.indexes = all.runs[0].glyphIndexes();
    w.positions.reserve(at.size());
    for (const QPointF &p : at)
        w.positions.append(QPointF(p.x(), 0));
    w.advance = all.advance;
    w.ascent = all.ascent;
    w.lineHeight = all.height;
    w.usable = w.indexes.size() == at.size();
    return w;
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

bool ValueLabel::layOutFromGlyphs(const QString &t)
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
    if (t.isEmpty())
        return false;
    qreal width = 0, ascent = 0, lineHeight = 0;
    if (const WholeText *whole = firstText(t)) {
        if (!whole->usable)
            return false;
        m_rawFont = whole->rawFont;
        m_indexes = whole->indexes;
        m_positions = whole->positions;
        width = whole->advance;
        ascent = whole->ascent;
        lineHeight = whole->lineHeight;
    } else {
        const Glyphs &g = glyphs();
        if (!g.usable)
            return false;
        m_rawFont = g.rawFont;
        m_indexes.resize(t.size());
        m_positions.resize(t.size());
        for (qsizetype i = 0; i < t.size(); ++i) {
            const char16_t c = t[i].unicode();
            if (c >= g.known.size() || !g.known[c])
                return false;
            m_indexes[i] = g.glyph[c];
            m_positions[i] = QPointF(width, 0);
            width += g.advance[c];
        }
        ascent = g.ascent;
        lineHeight = g.lineHeight;
    }
    const QRect r = contentsRect();
    const qreal xoff = horizontal == Qt::AlignRight ? r.width() - width
                       : horizontal == Qt::AlignHCenter ? (r.width() - width) / 2 : 0;
    const qreal yoff = (r.height() - lineHeight) / 2;
    // Text wider or higher than the label is clipped: QLabel's way.
    if (width > r.width() || yoff < 0)
        return false;
    m_origin = QPointF(toLayoutUnits(r.x() + xoff), toLayoutUnits(r.y() + yoff) + ascent);
    return true;
}

bool ValueLabel::drawFromGlyphs(const QString &t, const QRect &fill)
{
    if (!layOutFromGlyphs(t))
        return false;
    QPainter p(this);
    if (!fill.isEmpty())
        p.fillRect(fill, palette().brush(backgroundRole()));
    // The pen QStyle::drawItemText sets: the palette's text brush.
    p.setPen(QPen(palette().brush(foregroundRole()), p.pen().widthF()));
    m_run.setRawFont(m_rawFont);
    m_run.setGlyphIndexes(m_indexes);
    m_run.setPositions(m_positions);
    p.drawGlyphRun(m_origin, m_run);
    // Let go of the lists, or the next layout copies them.
    m_run.setGlyphIndexes({});
    m_run.setPositions({});
    return true;
}

void ValueLabel::SetValue(const QString &text)
{
    // Only the picture follows the text here: QLabel's size hint and layout
    // work (the size is fixed) and its accessibility notice (nobody listens)
    // would change nothing. Should the text not be drawable from the glyphs,
    // the paint hands it to QLabel.
    if (minimumSize() == maximumSize() && !QAccessible::isActive()) {
        if (!m_behind || labelSetElsewhere()) {
            if (QLabel::text() == text)
                return;
            m_labelText = QLabel::text();
            m_behind = true;
        } else if (m_value == text) {
            return;
        }
        m_value = text;
        update(contentsRect());
        return;
    }
    catchUp();
    QLabel::setText(text);
}

QString ValueLabel::Value() const
{
    return m_behind && !labelSetElsewhere() ? m_value : QLabel::text();
}

bool ValueLabel::labelSetElsewhere() const
{
    // QLabel's text keeps the characters it held when it fell behind (shared,
    // or a literal's) until it is set anew.
    if (!m_behind)
        return false;
    const QString now = QLabel::text();
    return now.constData() != m_labelText.constData() || now.size() != m_labelText.size();
}

bool ValueLabel::catchUp()
{
    if (!m_behind)
        return false;
    const bool setElsewhere = labelSetElsewhere();
    m_behind = false;
    if (setElsewhere || QLabel::text() == m_value)
        return false;
    QLabel::setText(m_value);
    return true;
}

ValueLabel::Hints ValueLabel::sizeHints() const
{
    const_cast<ValueLabel *>(this)->catchUp();
    // QLabel polishes before it measures: the style may give the font.
    ensurePolished();
    const QString t = QLabel::text();
    // Selectable or rich, QLabel measures a text document.
    const Qt::TextInteractionFlags control = Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable;
    const bool plain = textFormat() == Qt::PlainText || (textFormat() == Qt::AutoText && !Qt::mightBeRichText(t));
    if (!plain || (textInteractionFlags() & control) || buddy() || movie() || !pixmap().isNull()
        || !picture().isNull() || testAttribute(Qt::WA_StyleSheet) || !qApp)
        return {QLabel::sizeHint(), QLabel::minimumSizeHint()};
    const HintKey key{font(), t, alignment(), layoutDirection(), indent(), margin(), frameWidth(),
                      logicalDpiX(), logicalDpiY(), contentsMargins(), minimumSize(), maximumSize()};
    auto &recent = measured();
    for (const auto &m : recent)
        if (m && m->key == key)
            return {m->hint, m->minimum};
    const Hints h{QLabel::sizeHint(), QLabel::minimumSizeHint()};
    static size_t next = 0;
    recent[next] = MeasuredHints{key, h.hint, h.minimum};
    next = (next + 1) % recent.size();
    return h;
}

QSize ValueLabel::sizeHint() const { return sizeHints().hint; }

QSize ValueLabel::minimumSizeHint() const { return sizeHints().minimum; }

void ValueLabel::paintEvent(QPaintEvent *e)
{
    if (labelSetElsewhere())
        m_behind = false;
    // Opaque, the label fills what the widget's background fill would.
    const QRect fill = testAttribute(Qt::WA_OpaquePaintEvent) && autoFillBackground() ? e->rect() : QRect();
    if (drawFromGlyphs(Value(), fill))
        return;
    // QLabel draws its own text: it must be the shown one. (Setting it asks
    // for one more paint, of the same picture.)
    catchUp();
    if (!fill.isEmpty()) {
        QPainter p(this);
        p.fillRect(fill, palette().brush(backgroundRole()));
    }
    QLabel::paintEvent(e);
}

} // namespace hub
