// End to end under an X server with Mesa (xvfb-run): the hub binds the real
// libSkyvane.so from its program folder, "3D" shows the window, and the
// attitude frames of the simulated HelmBoard turn the model in it.
#include "../support/WaitUntil.h"
#include "Hub3dFixture.h"

#include "SimBoards.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QWindow>

#include <functional>

namespace {

bool isRed(QRgb c) { return qRed(c) > 60 && qRed(c) > 2 * qGreen(c) && qRed(c) > 2 * qBlue(c); }

bool anyRedNear(const QImage &image, int x, int y, int r)
{
    for (int yy = y - r; yy <= y + r; ++yy)
        for (int xx = x - r; xx <= x + r; ++xx)
            if (image.valid(xx, yy) && isRed(image.pixel(xx, yy)))
                return true;
    return false;
}

class HubRealLibrary : public hub3d::HubWith3D {
protected:
    void SetUp() override
    {
        {
            QOpenGLContext context;
            if (!context.create())
                GTEST_SKIP() << "no OpenGL on this display: run under xvfb-run with QT_QPA_PLATFORM=xcb";
        }
        ASSERT_NO_FATAL_FAILURE(hub3d::HubWith3D::SetUp());
        // The library keeps its window's place in the user's configuration.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings.filePath("config")));
        sim = std::make_unique<sim::SimBoards>(settings.filePath("tty"));
        ASSERT_TRUE(sim->Start());
        sim->Way.present = false;   // the HelmBoard answers the attitude request
        env.port = sim->DevicePath();
        link->ComPort1.SetPort(env.port);
        ASSERT_TRUE(link->ComPort1.Open());
    }
    void TearDown() override
    {
        hubWindow.reset();
        link.reset();
        sim.reset();
        hub3d::HubWith3D::TearDown();
    }
    std::unique_ptr<sim::SimBoards> sim;
};

TEST_F(HubRealLibrary, AttitudeFramesTurnTheModel)
{
    hub3d::MakeProgramFolder(SKYVANE_LIBRARY);
    // Level, then the nose turned left by 90 degrees: yaw comes negated.
    sim->Helm.attitude = {0, 0, -900};
    hubWindow = std::make_unique<TFDebug>();
    TFDebug &h = *hubWindow;
    h.AttachLink(link.get());
    h.Timer1->setInterval(10);   // ticks are counted: the same schedule, faster
    h.show();
    ASSERT_TRUE(waitUntil([&] { return !h.SetUpPending; }));
    EXPECT_EQ(view3DWarnings(), 0);
    ASSERT_NE(h.Binding3D(), nullptr);
    ASSERT_EQ(h.Binding3D()->View3DVersion, 1);
    QWidget *window = h.Binding3D()->OpenGL_Form.data();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Simulation"));

    h.B_OpenGLClick();
    ASSERT_TRUE(window->isVisible());
    auto *view = window->findChild<QOpenGLWidget *>();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(waitUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed() && view->isValid(); }));

    // The attitude request goes out while the window is shown; the answer
    // reaches the library, and the hub's tick draws it.
    ASSERT_TRUE(waitUntil([&] { return h.AttitudeYaw == 90.0f; }, 8000));
    QImage f = view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    const int cx = f.width() / 2, cy = f.height() / 2;
    const double s = f.height() / 2.0 / 0.41421356 / 5.25;   // pixels per model unit
    EXPECT_TRUE(anyRedNear(f, cx - int(0.9 * s), cy, 2));      // the red front arm points left
    EXPECT_FALSE(anyRedNear(f, cx + int(0.9 * s), cy, 2));

    // Nose up by 30 degrees (nick comes negated): the front arm above the hub.
    sim->Helm.attitude = {-300, 0, 0};
    ASSERT_TRUE(waitUntil([&] { return h.AttitudeNick == 30.0f && h.AttitudeYaw == 0.0f; }, 8000));
    f = view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    const int up = int(0.45 * s);
    EXPECT_TRUE(anyRedNear(f, cx, cy - up, 2));
    EXPECT_FALSE(anyRedNear(f, cx, cy + up, 4));
    EXPECT_FALSE(anyRedNear(f, cx - int(0.9 * s), cy, 2));

    window->close();
}

} // namespace
