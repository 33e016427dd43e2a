// The hub's value labels draw numbers from glyphs kept from their font: the
// picture must be QLabel's for every value a record can carry.
#include "hub/windows/ValueLabel.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

namespace {

// Set up as the hub makes its value labels.
void setUp(QLabel &l, const QFont &font, const QColor &color)
{
    l.setFont(font);
    l.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QPalette pal = l.palette();
    pal.setColor(QPalette::WindowText, color);
    l.setPalette(pal);
    l.setFixedSize(95, QFontMetrics(font).height() + 2);
}

QFont hubFont()
{
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::TypeWriter);
    mono.setBold(true);
    return mono;
}

class Pictures {
public:
    Pictures(QLabel &a, QLabel &b) : m_a(a), m_b(b) {}
    // Both labels with the text, on the black of the hub's panel.
    bool Same(const QString &text)
    {
        m_a.setText(text);
        m_b.setText(text);
        return draw(m_a, m_imageA) == draw(m_b, m_imageB);
    }

private:
    static const QImage &draw(QLabel &l, QImage &image)
    {
        if (image.size() != l.size())
            image = QImage(l.size(), QImage::Format_RGB32);
        image.fill(Qt::black);
        l.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        return image;
    }
    QLabel &m_a, &m_b;
    QImage m_imageA, m_imageB;
};

TEST(ValueLabel, EveryRecordValueLooksAsOnAPlainLabel)
{
    QLabel plain;
    hub::ValueLabel fast(QString{});
    for (QLabel *l : {static_cast<QLabel *>(&plain), static_cast<QLabel *>(&fast)})
        setUp(*l, hubFont(), QColor(255, 128, 0));
    Pictures pictures(plain, fast);
    ASSERT_TRUE(pictures.Same(QStringLiteral("??")));
    for (int v = INT16_MIN; v <= INT16_MAX; ++v)
        ASSERT_TRUE(pictures.Same(QString::number(v))) << v;
}

TEST(ValueLabel, TheReceiveIndicatorLooksAsOnAPlainLabel)
{
    // The hub's receive indicator: the window's font, left-aligned, filled.
    QLabel plain;
    hub::ValueLabel fast(QString(), nullptr, QStringLiteral("|/-\\?"));
    for (QLabel *l : {static_cast<QLabel *>(&plain), static_cast<QLabel *>(&fast)}) {
        l->setFixedSize(24, 20);
        l->setAutoFillBackground(true);
    }
    Pictures pictures(plain, fast);
    for (const char *text : {"?", "|", "/", "-", "\\", "x"})
        EXPECT_TRUE(pictures.Same(QString::fromLatin1(text))) << text;
}

TEST(ValueLabel, OtherTextsFontsAndSettingsAsOnAPlainLabel)
{
    QLabel plain;
    hub::ValueLabel fast(QString{});
    Pictures pictures(plain, fast);
    const std::function<void(QLabel &)> changes[] = {
        [](QLabel &) {},
        [](QLabel &l) { QFont f = l.font(); f.setPointSize(14); l.setFont(f); },
        [](QLabel &l) { l.setFont(QFont(QStringLiteral("DejaVu Sans"), 11)); },
        [](QLabel &l) { l.setAlignment(Qt::AlignLeft | Qt::AlignTop); },
        [](QLabel &l) { l.setAlignment(Qt::AlignHCenter | Qt::AlignVCenter); },
        [](QLabel &l) { l.setAlignment(Qt::AlignLeft | Qt::AlignVCenter); },
        [](QLabel &l) { l.setIndent(7); },
        [](QLabel &l) { l.setEnabled(false); },
        [](QLabel &l) { l.setFixedSize(30, 8); },   // clipped
    };
    int row = 0;
    for (const auto &change : changes) {
        SCOPED_TRACE(row++);
        for (QLabel *l : {static_cast<QLabel *>(&plain), static_cast<QLabel *>(&fast)}) {
            setUp(*l, hubFont(), QColor(128, 128, 192));
            l->setEnabled(true);
            l->setIndent(-1);
            change(*l);
        }
        for (const char *text : {"-32768", "0", "12345", "1.5", "abc", "--", "7 7", ""})
            EXPECT_TRUE(pictures.Same(QString::fromLatin1(text))) << text;
    }
}

} // namespace
