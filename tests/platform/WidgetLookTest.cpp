// Widgets drawn a cheaper way look as the library's own do.
#include "platform/widgets/ProgressBarCachedGroove.h"
#include "platform/widgets/StandardIcons.h"

#include <QImage>
#include <QProgressBar>
#include <QStyleFactory>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

// Paints a plain QProgressBar and a ProgressBarCachedGroove with the same settings, each on its
// own window, and requires the two window grabs to be equal at every value of every case.
TEST(WidgetLook, ProgressBarWithItsPartsKeptLooksLikeAPlainOne)
{
    // Declared before the windows, so it is destroyed after them while both bars still use it;
    // with one style object shared, only each bar's own painting can differ.
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
    ASSERT_TRUE(fusion);
    // Each bar on a window of the splash window's black, pictured as the
    // window draws it.
    QWidget plainWindow, keptWindow;
    // Each bar is a child of its window, which deletes it.
    auto *plain = new QProgressBar(&plainWindow);
    auto *kept = new platform::ProgressBarCachedGroove(&keptWindow);
    for (QWidget *window : {&plainWindow, &keptWindow}) {
        QPalette palette = window->palette();
        palette.setColor(QPalette::Window, Qt::black);
        window->setPalette(palette);
        window->setAutoFillBackground(true);
        // The widest bar (382 at x 11) and the tallest (30 at y 10) both stay inside 420 by 50.
        window->resize(420, 50);
    }
    struct Case {
        const char *what;
        QSize size;
        int maximum;   // 0: the width, every filled width in turn
        bool enabled = true;
        bool textVisible = false;
        bool underPointer = false;   // the pictures kept from the case before
    };
    const Case cases[] = {
        {"the splash window's", {378, 22}, 100},
        {"the splash window's, every width", {378, 22}, 0},
        {"under the pointer", {378, 22}, 100, true, false, true},
        {"wider", {382, 23}, 0},
        {"taller", {200, 30}, 0},
        {"short", {40, 10}, 0},
        {"disabled", {200, 30}, 0, false},
        {"with its text", {200, 30}, 100, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // For example the taller case, 200 wide, gets the range 0 to 200 and so 201 compared
        // pictures.
        const int maximum = c.maximum ? c.maximum : c.size.width();
        // The cast gives the braced list one element type.
        for (QProgressBar *bar : {plain, static_cast<QProgressBar *>(kept)}) {
            bar->setStyle(fusion.get());
            bar->setGeometry(QRect(QPoint(11, 10), c.size));
            bar->setRange(0, maximum);
            bar->setEnabled(c.enabled);
            bar->setTextVisible(c.textVisible);
            // Sets the hover attribute directly, so no pointer has to move.
            bar->setAttribute(Qt::WA_UnderMouse, c.underPointer);
        }
        for (int value = 0; value <= maximum; ++value) {
            plain->setValue(value);
            kept->setValue(value);
            // The whole window is grabbed, black background included; the first differing value
            // stops the test.
            ASSERT_EQ(keptWindow.grab().toImage(), plainWindow.grab().toImage()) << "at " << value;
        }
    }
}

// Compares platform::StandardIcon with the style's own standardIcon for four pixmaps: the same
// sizes, and the same 16-pixel pictures in the normal and disabled modes.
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
