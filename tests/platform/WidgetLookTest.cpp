// Widgets drawn a cheaper way look as the library's own do.
#include "platform/widgets/ProgressBarCachedGroove.h"
#include "platform/widgets/StandardIcons.h"

#include <QImage>
#include <QStyleFactory>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The largest difference of one colour channel between two pictures of one size.
int LargestDifference(const QImage &a, const QImage &b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))});
        }
    return largest;
}

} // namespace

TEST(WidgetLook, ProgressBarWithItsGrooveKeptLooksLikeAPlainOne)
{
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
    ASSERT_TRUE(fusion);
    QProgressBar plain;
    platform::ProgressBarCachedGroove kept;
    QPalette palette = plain.palette();
    palette.setColor(QPalette::Window, Qt::black);   // as on the splash window
    for (QProgressBar *bar : {&plain, static_cast<QProgressBar *>(&kept)}) {
        bar->setStyle(fusion.get());
        bar->setPalette(palette);
        bar->setRange(0, 100);
        bar->setTextVisible(false);
    }
    struct Case {
        const char *what;
        QSize size;
        int value;
        bool enabled = true;
        bool textVisible = false;
    };
    const Case cases[] = {
        {"empty", {380, 23}, 0},
        {"first step", {380, 23}, 4},
        {"half", {380, 23}, 52},
        {"before the end", {380, 23}, 92},
        {"full", {380, 23}, 100},
        {"resized", {200, 30}, 40},
        {"disabled", {200, 30}, 60, false},
        {"with its text", {200, 30}, 60, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (QProgressBar *bar : {&plain, static_cast<QProgressBar *>(&kept)}) {
            bar->resize(c.size);
            bar->setValue(c.value);
            bar->setEnabled(c.enabled);
            bar->setTextVisible(c.textVisible);
        }
        const QImage want = plain.grab().toImage();
        const QImage got = kept.grab().toImage();
        ASSERT_EQ(got.size(), want.size());
        EXPECT_LE(LargestDifference(got, want), 1);
    }
}

TEST(WidgetLook, StandardIconsAreTheStylesOwnPictures)
{
    QWidget owner;
    for (QStyle::StandardPixmap which : {QStyle::SP_FileDialogInfoView, QStyle::SP_FileDialogDetailedView,
                                         QStyle::SP_BrowserReload, QStyle::SP_MediaSkipBackward}) {
        SCOPED_TRACE(int(which));
        const QIcon ours = platform::StandardIcon(which, &owner);
        // With no icon theme (as here) the style draws the same pictures.
        const QIcon styles = owner.style()->standardIcon(which, nullptr, &owner);
        ASSERT_FALSE(ours.isNull());
        EXPECT_EQ(ours.availableSizes(), styles.availableSizes());
        for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled})
            EXPECT_EQ(ours.pixmap(16, mode).toImage(), styles.pixmap(16, mode).toImage());
    }
}
