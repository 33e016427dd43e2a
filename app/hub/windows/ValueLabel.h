#pragma once

#include <QLabel>
#include <QPointF>
#include <QRawFont>
#include <QVector>

#include <array>

namespace hub {

// The label of an analog value, repainted with every debug record. It keeps
// the glyphs of the characters a number is made of, taken from its font once,
// and places them as the text layout would, instead of laying the text out
// on every paint. Any other text or setting, or a font whose glyphs change
// with their neighbours, it draws as QLabel does.
class ValueLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    static constexpr char kChars[] = "0123456789-?";
    // The glyphs of kChars in the label's font: usable when each keeps its
    // glyph and advance beside every other one.
    void takeGlyphs();
    bool drawFromGlyphs();

    bool m_glyphsTaken = false;
    bool m_glyphsUsable = false;
    QRawFont m_rawFont;
    std::array<quint32, 128> m_glyph{};
    std::array<qreal, 128> m_advance{};
    std::array<bool, 128> m_known{};
    qreal m_ascent = 0;
    qreal m_lineHeight = 0;
    QVector<quint32> m_indexes;
    QVector<QPointF> m_positions;
};

} // namespace hub
