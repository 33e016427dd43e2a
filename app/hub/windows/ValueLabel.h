#pragma once

#include <QLabel>
#include <QPointF>
#include <QRawFont>
#include <QVector>

#include <array>

namespace hub {

// A label repainted with every debug record: an analog value, the receive
// indicator. It keeps the glyphs of the characters its texts are made of
// (the digits and signs of a number, or those given), taken from its font
// once, and places them as the text layout would, instead of laying the text
// out on every paint. Any other text or setting, or a font whose glyphs
// change with their neighbours, it draws as QLabel does.
class ValueLabel : public QLabel {
public:
    explicit ValueLabel(const QString &text, QWidget *parent = nullptr,
                        const QString &characters = QStringLiteral("0123456789-?"));

protected:
    void paintEvent(QPaintEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    // The glyphs of m_characters in the label's font: usable when each keeps
    // its glyph and advance beside every other one.
    void takeGlyphs();
    bool drawFromGlyphs();

    QString m_characters;
    bool m_glyphsTaken = false;
    bool m_glyphsUsable = false;
    QRawFont m_rawFont;
    std::array<quint32, 128> m_glyph{};   // by character code, below 128
    std::array<qreal, 128> m_advance{};
    std::array<bool, 128> m_known{};
    qreal m_ascent = 0;
    qreal m_lineHeight = 0;
    QVector<quint32> m_indexes;
    QVector<QPointF> m_positions;
};

} // namespace hub
