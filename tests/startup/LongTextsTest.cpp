// A text from outside (a file, a board, a server, the user) sets no window's
// width: each window is shown once with a one-letter text and once with a
// text of 1 024 characters, which arrive as the program gets them. Both
// times the window is as wide and its controls lie where they did; the
// whole long text is in the tip of the control that shows it cut.
#include "StartupFixture.h"
#include "hub/windows/UDebug.h"
#include "link/windows/UUpdate.h"
#include "missions/windows/UCameraTool.h"
#include "settings/windows/UWBParam.h"
#include "startup/ConstructWindow.h"

#include <QComboBox>
#include <QDir>
#include <QHelpEvent>
#include <QListWidget>

#include <algorithm>
#include <functional>

namespace {

// A layout request climbs one parent per pass.
void settleLayouts()
{
    for (int pass = 0; pass < 20; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// The window's width and the right edge of its rightmost shown control, in
// the window's coordinates (a window too large for the screen scrolls: its
// contents widen instead of it).
std::pair<int, int> shownExtent(QWidget *window)
{
    settleLayouts();
    int right = 0;
    for (const QWidget *w : window->findChildren<QWidget *>())
        if (w->isVisibleTo(window) && !w->isWindow() && w->width() < (1 << 20))
            right = std::max(right, w->mapTo(window, QPoint(w->width(), 0)).x());
    return {window->width(), right};
}

// A combo box's tip as the pointer resting on it asks for it.
QString boxTip(QComboBox *box)
{
    QHelpEvent ask(QEvent::ToolTip, QPoint(1, 1), box->mapToGlobal(QPoint(1, 1)));
    QCoreApplication::sendEvent(box, &ask);
    return box->toolTip();
}

using LongTexts = StartupFixture;

TEST_F(LongTexts, NoTextFromOutsideWidensAWindow)
{
    using Write = std::function<void(const QString &, const QByteArray &)>;
    const Write write = [this](const QString &name, const QByteArray &bytes) { WriteFile(name, bytes); };
    const struct Case {
        const char *place;
        std::function<void(const Write &, const QString &)> before;   // what lies on disk at the start
        std::function<QWidget *(const QString &)> show;              // the window, shown with the text
        std::function<QString()> tip;                                 // where the whole text is kept
    } cases[] = {
        {"camera tool: a model name from camera.ini",
         [](const Write &write, const QString &text) {
             write("camera.ini", "[" + text.toLatin1() + "]\nChipWidth=6\nChipHeight=4.5\n");
         },
         [](const QString &) {
             startup::Built(FCameraTool)->show();
             FCameraTool->FormPaint();
             FCameraTool->CBCameraList->setCurrentIndex(1);
             return FCameraTool;
         },
         [] {
             // The entry's tip and, chosen, the box's.
             const QString entry = FCameraTool->CBCameraList->itemData(1, Qt::ToolTipRole).toString();
             return boxTip(FCameraTool->CBCameraList) == entry ? entry : QString();
         }},
        {"update window: an entry of the saved version list",
         [](const Write &write, const QString &text) {
             QDir().mkpath(TFUpdate::DownloadsFolder());
             write("Downloads/" + TFUpdate::kVersionListFile,
                         "Version list\r\n###\r\n" + text.toLatin1() + "\r\nhttp://h/hb.hex\r\n\r\n\r\nnewer\r\n");
         },
         [](const QString &) {
             startup::Built(FUpdate)->show();
             return FUpdate;
         },
         [] { return FUpdate->LBVersions->count() ? FUpdate->LBVersions->item(0)->toolTip() : QString(); }},
        {"WayBoard parameters: a name from wbparameter.txt",
         [](const Write &write, const QString &text) { write("wbparameter.txt", text.toLatin1() + "\r\nSpeed\r\n"); },
         [](const QString &) {
             startup::Built(FWBParam)->show();
             return FWBParam;
         },
         [] {
             const QString entry = FWBParam->CBParameter->itemData(0, Qt::ToolTipRole).toString();
             return boxTip(FWBParam->CBParameter) == entry ? entry : QString();
         }},
        {"hub: a series title the user types",
         nullptr,
         [](const QString &text) {
             FDebug->show();
             FDebug->ChartListBox1->item(0)->setText(text);
             return FDebug;
         },
         [] { return FDebug->AnalogNameLabels[0]->toolTip(); }},
    };
    const QString longText = QString(u'W').repeated(1024);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.place);
        std::pair<int, int> widths[2];
        for (int run = 0; run < 2; ++run) {
            const QString text = run ? longText : QStringLiteral("W");
            if (c.before)
                c.before(write, text);
            ASSERT_TRUE(startup::CreateWindows(start));
            widths[run] = shownExtent(c.show(text));
            if (run) {
                EXPECT_TRUE(c.tip().contains(longText)) << c.tip().left(60).toStdString();
            }
            startup::DestroyWindows();
        }
        EXPECT_EQ(widths[1], widths[0]);
    }
}

} // namespace
