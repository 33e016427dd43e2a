#pragma once

#include <QPixmap>
#include <QProgressBar>
#include <QStyle>

namespace platform {

// A progress bar that draws its groove once and copies it at every later
// paint: only the filled part changes from step to step, and the groove's
// antialiased outline is half the cost of each paint. Looks the same as a
// plain QProgressBar; styles that draw the bar as a whole (not as groove,
// contents and label) paint as a plain QProgressBar.
class ProgressBarCachedGroove : public QProgressBar {
public:
    using QProgressBar::QProgressBar;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    const QPixmap &groove(const QStyleOptionProgressBar &option);

    QPixmap m_groove;
    qint64 m_paletteKey = 0;
    QStyle::State m_state;
    const QStyle *m_style = nullptr;
};

} // namespace platform
