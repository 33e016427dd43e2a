// Runs the hub against a board link for a while and prints the CPU time it
// used: the measurement behind scripts/measure_hub_cpu.sh.
//
//   hub_cpu_probe <device> <seconds>
//
// The hub polls at the smallest intervals (debug data 50 ms, remote display
// 250 ms) with the scope running, as a user watching everything would.
#include "hub/windows/UDebug.h"
#include "link/protocol/FrameLink.h"

#include "platform/Dialogs.h"
#include "platform/widgets/FormStorage.h"
#include "platform/ProgramFolder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>

namespace {
// Measures how much CPU the hub uses while it polls a real board. A FrameLink opens the device
// named on the command line, taking the port from the ProbeEnv override. A TFDebug hub is attached
// to that link, with its polling intervals set to their minimum and, unless the third argument is
// "noscope", the scope started. The event loop then runs for the given number of seconds. A
// single-shot timer takes the CPU, wall-time, label and version figures and quits, and the totals
// are printed after the loop returns.
struct ProbeEnv : boardlink::LinkEnvironment {
    QString port;
    QString PortChoice() const override { return port; }
};

// Adds user and system time from both the seconds and microseconds fields. For example, user 1 s
// 500000 us plus system 0 s 250000 us gives 1.75.
double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
} // namespace

int main(int argc, char *argv[])
{
    // Uses the offscreen platform unless the caller chose one, so the probe runs without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: hub_cpu_probe <device> <seconds>\n");
        return 2;
    }
    // Settings, program folder and dialogs are redirected to a temporary directory and scripted
    // replies for the whole run.
    QTemporaryDir dir;
    platform::SetSettingsFileForTests(dir.filePath("settings.ini"));
    platform::SetProgramFolderForTests(dir.path());
    platform::ScopedScriptedDialogs dialogs;
    ProbeEnv env;
    env.port = QString::fromLocal8Bit(argv[1]);
    boardlink::FrameLink link(&env);
    link.ComPort1.SetPort(env.port);
    if (!link.ComPort1.Open()) {
        std::fprintf(stderr, "cannot open %s: %s\n", argv[1], qPrintable(link.ComPort1.ErrorString()));
        return 1;
    }
    int debugFrames = 0;
    TFDebug hub;
    hub.AttachLink(&link);
    // The previous handler is copied first, so the wrapper counts each frame and then forwards it
    // instead of calling itself.
    auto showDebugData = link.Handlers.ShowDebugData;
    link.Handlers.ShowDebugData = [&](boardlink::FramePayload p) { ++debugFrames; showDebugData(p); };
    hub.REDebugIntervall->setValue(hub.REDebugIntervall->minimum());
    hub.RERemoteDisplayIntervall->setValue(hub.RERemoteDisplayIntervall->minimum());
    hub.show();
    const bool scope = argc < 4 || QByteArray(argv[3]) != "noscope";
    if (scope)
        hub.BStartClick();

    // A non-numeric argument gives 0, so the quit timer fires almost at once.
    const int seconds = QString::fromLocal8Bit(argv[2]).toInt();
    const double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    // Figures are taken before the quit, which closes the hub (and its link start).
    double cpu = 0, secs = 0;
    int names = 0;
    QString versions;
    QTimer::singleShot(seconds * 1000, &app, [&] {
        cpu = cpuSeconds() - cpu0;
        secs = wall.elapsed() / 1000.0;
        // NextLabelIndex counts the names fetched so far while a fetch is pending; otherwise all
        // 32 count as fetched.
        names = hub.State.LabelFetchPending ? hub.State.NextLabelIndex : 32;
        versions = hub.LWBVersion->text() + " " + hub.LHBVersion->text();
        QCoreApplication::quit();
    });
    QTimer trace;
    QString last;
    // Polls every 5 ms but prints only when the state line changes. Tick and frame counts are
    // divided by 10, so they change the line once per ten.
    if (qEnvironmentVariableIsSet("HUB_PROBE_DEBUG")) {
        QObject::connect(&trace, &QTimer::timeout, [&] {
            const QString now = QStringLiteral("version %1 pending %2 next %3 line3 %4 tick %5 frames %6")
                                    .arg(hub.State.VersionKnown).arg(hub.State.LabelFetchPending)
                                    .arg(hub.State.NextLabelIndex).arg(hub.LCD_Zeile3->Text()).arg(hub.Scheduler.PollTick / 10).arg(debugFrames / 10);
            if (now != last)
                std::printf("%6lld ms %s\n", wall.elapsed(), qPrintable(now));
            last = now;
        });
        trace.start(5);
    }
    app.exec();
    // Share of one core is 100 * cpu / secs; for example, 2.5 s of CPU over 50 s gives 5 %.
    std::printf("hub polled %.1f s (scope %s): CPU %.2f s = %.2f %% of one core; %d debug frames (%.1f per s), %d names, versions %s\n",
                secs, scope ? "running" : "stopped", cpu, 100.0 * cpu / secs, debugFrames, debugFrames / secs, names,
                qPrintable(versions));
    // Shows the last label index, the link's last addresses and the titles of series 0 and 31.
    if (qEnvironmentVariableIsSet("HUB_PROBE_DEBUG"))
        std::printf("next name %d, frame address %d, label address %d, titles %s .. %s, caption %s\n",
                    hub.State.NextLabelIndex, link.LastFrameAddress, link.LastLabelAddress,
                    qPrintable(hub.SeriesTitle(0)), qPrintable(hub.SeriesTitle(31)), qPrintable(hub.windowTitle()));
    hub.Timer1->stop();
    return 0;
}
