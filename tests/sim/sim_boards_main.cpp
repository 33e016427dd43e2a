// Simulated boards on a pseudo-terminal, for trying the program without an
// aircraft: start it, then point the program's port at the path it prints.
#include "SimBoards.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString link = args.size() > 1 ? args[1] : QDir::home().filePath(".cubelogic-sim-tty");
    sim::SimBoards boards(link);
    if (!boards.Start()) {
        std::fprintf(stderr, "could not open a pseudo-terminal\n");
        return 1;
    }
    // A slow attitude swing so the live views have something to show.
    QTimer attitude;
    int tick = 0;
    QObject::connect(&attitude, &QTimer::timeout, [&] {
        ++tick;
        for (std::size_t i = 0; i < 32; ++i)
            boards.Helm.analog[i] = std::int16_t((tick * (int(i) + 1)) % 1000);
    });
    attitude.start(100);
    std::printf("Simulated boards on %s (device %s)\n", qPrintable(boards.DevicePath()), qPrintable(boards.Pty.SlavePath()));
    std::fflush(stdout);
    return app.exec();
}
