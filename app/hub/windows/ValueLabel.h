#pragma once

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
class ValueLabel : public QLabel {
public:
    explicit ValueLabel(const QString &text, QWidget *parent = nullptr,
                        const QString &characters = QStringLiteral("0123456789-?"));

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
    bool drawFromGlyphs();

    QString m_characters;
    std::shared_ptr<const Glyphs> m_glyphs;
    QVector<quint32> m_indexes;
    QVector<QPointF> m_positions;
};

} // namespace hub
