#pragma once

#include <QGlyphRun>
#include <QLabel>
#include <QPointF>
#include <QRawFont>
#include <QVector>

#include <array>
#include <memory>

namespace hub {

// A label repainted with every debug record: an analog value, the receive
// indicator. It keeps the glyphs of the characters its texts are made of
// (the digits and signs of a number, or those given), taken from its font
// once, and places them as the text layout would, instead of laying the text
// out on every paint. Labels with the same font, characters and screen share
// one table of glyphs. Any other text or setting, or a font whose glyphs
// change with their neighbours, it draws as QLabel does.
//
// A new value given with SetValue only repaints the label where nothing but
// its picture follows the text: a size fixed by its owner and no
// accessibility client to tell. QLabel's own text then lags behind; it is
// brought up to date when the label is asked for its size or draws the
// QLabel way. Set and read its text with SetValue and Value(): a text set
// through QLabel shows too, unless it is the very one QLabel lags on.
//
// With Qt::WA_OpaquePaintEvent and autoFillBackground it fills its
// background in its own paint, so nothing behind it is drawn.
//
// Its size hints are QLabel's; labels alike in every setting QLabel measures
// with (font, text, alignment, margins, sizes...) share one measurement.
class ValueLabel : public QLabel {
public:
    explicit ValueLabel(const QString &text, QWidget *parent = nullptr,
                        const QString &characters = QStringLiteral("0123456789-?"));

    void SetValue(const QString &text);
    QString Value() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    // The glyphs of a set of characters in one font: usable when each keeps
    // its glyph and advance beside every other one.
    struct Glyphs {
        bool usable = false;
        QRawFont rawFont;
        std::array<quint32, 128> glyph{};   // by character code, below 128
        std::array<qreal, 128> advance{};
        std::array<bool, 128> known{};
        qreal ascent = 0;
        qreal lineHeight = 0;
    };
    static Glyphs takeGlyphs(const QString &characters, const QFont &font, QPaintDevice *device);
    const Glyphs &glyphs();
    // The labels' first text laid out whole, shared by those that show it
    // before any of them has taken the glyphs (the hub's first paint: all
    // its values show "??").
    struct WholeText {
        bool usable = false;
        QRawFont rawFont;
        QVector<quint32> indexes;
        QVector<QPointF> positions;
        qreal advance = 0, ascent = 0, lineHeight = 0;
    };
    static WholeText layOutWhole(const QString &text, const QFont &font, QPaintDevice *device);
    const WholeText *firstText(const QString &text);
    QString glyphsKey() const;
    // The glyphs and their offsets for the text, placed as QLabel places a
    // plain line; false where QLabel must draw it.
    bool layOutFromGlyphs(const QString &text);
    bool drawFromGlyphs(const QString &text, const QRect &fill);
    // QLabel's text set to the shown one (false: it was already).
    bool catchUp();
    // Whether QLabel's text was set past SetValue.
    bool labelSetElsewhere() const;
    // QLabel's size hint and minimum size hint, measured once for all alike labels.
    struct Hints {
        QSize hint, minimum;
    };
    Hints sizeHints() const;

    QString m_characters;
    QString m_firstText;
    mutable QString m_glyphsKey;
    std::shared_ptr<const Glyphs> m_glyphs;
    QRawFont m_rawFont;   // of the glyphs laid out last
    QVector<quint32> m_indexes;
    QVector<QPointF> m_positions;
    QPointF m_origin;
    QGlyphRun m_run;
    // The shown text while QLabel's lags behind, and what QLabel held then.
    bool m_behind = false;
    QString m_value;
    QString m_labelText;
};

} // namespace hub
