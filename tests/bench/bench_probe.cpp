// A probe that scripts/bench_cpu.sh loads into the unchanged program
// (LD_PRELOAD=bench_probe.so): it watches the program from outside its windows
// through an event filter on the application, installed as the application is
// made. Nothing of this is in the program.
//
// CUBELOGIC_BENCH_T0_NS: the clock at process start, in ns since the epoch.
// At the first paint of the main window (or its hiding, when the hub comes
// first) and of the hub it prints "first-paint-ms" / "hub-first-paint-ms"
// (time since T0, in the program's own paint handler) and "rss-kb".
// CUBELOGIC_BENCH_UNTIL: which first paint ends the program: "main" (the
// default), "hub", or "none" (it runs on, as the CPU benchmark needs).
// CUBELOGIC_BENCH_CLICK: a button of the hub pressed after its first paint
// (the scope's "BStart").
// CUBELOGIC_BENCH_MINIMISE=1: the hub is then minimised as a window manager
// does it: its state becomes minimised and its X window is unmapped (the
// benchmark's X server runs no window manager).
// From the hub's first paint on, it prints once a second what the hub painted
// since: "paints chart <n> values <n> activity <n> passes <n>" (the chart, the
// analog value labels, the receive indicator, the window's paint passes).
#include "ResidentMemory.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdio>
#include <ctime>

namespace {

class FirstPaintProbe : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The main window hands over to the hub within a millisecond of its
        // start-up: where it is hidden before it paints, that counts.
        if (event->type() == QEvent::Hide && watched->objectName() == QLatin1String("FMain") && !m_mainPainted) {
            m_mainPainted = true;
            mainPainted();
        }
        if (m_hubPainted && watched->isWidgetType())
            count(static_cast<QWidget *>(watched), event->type());
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            const QString name = watched->objectName();
            if (name == QLatin1String("FMain") && !m_mainPainted) {
                m_mainPainted = true;
                // After the window's own paint, as the user sees it.
                QMetaObject::invokeMethod(this, [this] { mainPainted(); }, Qt::QueuedConnection);
            } else if (name == QLatin1String("FDebug") && !m_hubPainted) {
                m_hubPainted = true;
                auto *hub = static_cast<QWidget *>(watched);
                QMetaObject::invokeMethod(this, [this, hub] { hubPainted(hub); }, Qt::QueuedConnection);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static void report(const char *what)
    {
        timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        const double nowNs = double(now.tv_sec) * 1e9 + double(now.tv_nsec);
        const double ms = (nowNs - qgetenv("CUBELOGIC_BENCH_T0_NS").toDouble()) / 1e6;
        std::printf("%s-ms %.1f\nrss-kb %ld\n", what, ms, ResidentKb());
        std::fflush(stdout);
    }
    static bool endsAt(const char *window)
    {
        const QByteArray until = qgetenv("CUBELOGIC_BENCH_UNTIL");
        return until.isEmpty() ? qstrcmp(window, "main") == 0 : until == window;
    }
    static void endProgram() { QCoreApplication::exit(0); }

    void mainPainted()
    {
        report("first-paint");
        if (endsAt("main"))
            endProgram();
    }
    void hubPainted(QWidget *hub)
    {
        report("hub-first-paint");
        const QString button = qEnvironmentVariable("CUBELOGIC_BENCH_CLICK");
        if (auto *b = button.isEmpty() ? nullptr : hub->findChild<QAbstractButton *>(button))
            b->click();
        if (endsAt("hub"))
            endProgram();
        m_hub = hub;
        auto *paints = new QTimer(this);
        connect(paints, &QTimer::timeout, this, [this] {
            std::printf("paints chart %lld values %lld activity %lld passes %lld\n", m_chart, m_values, m_activity, m_passes);
            std::fflush(stdout);
        });
        paints->start(1000);
        if (qgetenv("CUBELOGIC_BENCH_MINIMISE") == "1")
            QTimer::singleShot(500, this, [hub] { minimise(hub); });
    }
    void count(QWidget *w, QEvent::Type type)
    {
        if (type == QEvent::UpdateRequest && w == m_hub)
            ++m_passes;
        if (type != QEvent::Paint)
            return;
        if (w->objectName() == QLatin1String("Chart1"))
            ++m_chart;
        else if (w->objectName() == QLatin1String("LRxDaten"))
            ++m_activity;
        else if (w->parentWidget() && w->parentWidget()->objectName() == QLatin1String("Panel4"))
            ++m_values;
    }
    static void minimise(QWidget *hub)
    {
        hub->showMinimized();
        auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11)
            return;
        xcb_connection_t *c = x11->connection();
        xcb_unmap_window(c, xcb_window_t(hub->winId()));
        xcb_flush(c);
        std::printf("hub-minimised\n");
        std::fflush(stdout);
    }

    bool m_mainPainted = false;
    bool m_hubPainted = false;
    QWidget *m_hub = nullptr;
    long long m_chart = 0, m_values = 0, m_activity = 0, m_passes = 0;
};

void installProbe()
{
    // Lives as long as the application.
    qApp->installEventFilter(new FirstPaintProbe);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)
