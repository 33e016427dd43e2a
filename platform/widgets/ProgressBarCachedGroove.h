#pragma once

#include <QPixmap>
#include <QProgressBar>
#include <QStyle>

namespace platform {

// A progress bar that draws its pictures once and copies them at every later
// paint: the groove, the groove with the bar filled almost to its end, and
// the full bar. Fusion fills a bar as a left end, a run of equal columns and
// a right end that moves with the value, so a partly filled bar is put
// together from the first two with no antialiased outline drawn again.
// Looks the same as a plain QProgressBar on a black window (the splash
// window); on a lighter one the groove's antialiased corners, copied from a
// transparent picture, may be one step of a colour off. What cannot be put
// together this way (a nearly empty or nearly full bar, a vertical, inverted
// or busy bar, a scaled screen) and styles that draw the bar as a whole
// paint as a plain QProgressBar.
class ProgressBarCachedGroove : public QProgressBar {
public:
    using QProgressBar::QProgressBar;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    void forgetChangedPictures(const QStyleOptionProgressBar &option);
    const QPixmap &groove(const QStyleOptionProgressBar &option);
    const QPixmap &filled(QPixmap &picture, const QStyleOptionProgressBar &option, const QRect &contents, int width);
    bool drawContentsFromCopies(QPainter &p, const QStyleOptionProgressBar &option, const QRect &contents);

    QPixmap m_groove;
    QPixmap m_nearlyFull;
    QPixmap m_full;
    // What the pictures were drawn for.
    QSize m_size;
    qreal m_ratio = 0;
    qint64 m_paletteKey = 0;
    QStyle::State m_state;
    const QStyle *m_style = nullptr;
};

} // namespace platform
