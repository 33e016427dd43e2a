// The floor of scripts/bench_startup.sh and scripts/bench_cpu.sh: the smallest
// Qt Widgets program, a window with one label. With CUBELOGIC_BENCH_T0_NS set
// (the clock at process start, ns since the epoch) it prints the time to its
// first paint as startup_probe does and ends, unless CUBELOGIC_BENCH_UNTIL=none.
#include <QApplication>
#include <QLabel>
#include <cstdio>
#include <ctime>

struct FloorWindow : QLabel {
    using QLabel::QLabel;
    bool painted = false;
    void paintEvent(QPaintEvent *e) override
    {
        QLabel::paintEvent(e);
        const QByteArray t0 = qgetenv("CUBELOGIC_BENCH_T0_NS");
        if (painted || t0.isEmpty())
            return;
        painted = true;
        timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        std::printf("first-paint-ms %.1f\n", (double(now.tv_sec) * 1e9 + double(now.tv_nsec) - t0.toDouble()) / 1e6);
        std::fflush(stdout);
        if (qgetenv("CUBELOGIC_BENCH_UNTIL") != "none")
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    FloorWindow w(QStringLiteral("Hello"));
    w.resize(900, 760);
    w.show();
    return app.exec();
}
