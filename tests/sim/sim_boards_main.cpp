// Simulated boards on a pseudo-terminal, for trying the program without an
// aircraft: start it, then point the program's port at the path it prints
// (--configure does that in the program's settings).
#include "SimBoards.h"
#include "SimJetiBox.h"
#include "SimLensBoard.h"
#include "SimPassThrough.h"
#include "SimUbx.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <memory>

#include <sys/socket.h>
#include <unistd.h>

// Points the program's own store at the simulated line: the port it opens and
// the chooser's choice.
static void configureProgram(const QString &device)
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "Cubelogic_Downloader", "Cubelogic_Downloader");
    settings.setValue("Setup/ComPort1.Port", device);
    settings.setValue("Setup/ComComboBox1.Text", device);
    settings.sync();
    std::printf("Port set in %s\n", qPrintable(settings.fileName()));
}

// Ctrl+C, kill and a closed terminal end the event loop, so the boards go
// as at a normal end and take their link with them. A link left behind points
// at the terminal's number, which the next pseudo-terminal opened on the
// machine gets: a program still watching the link would take that terminal
// and poll whoever has it.
static int g_quitSocket[2] = {-1, -1};

static void quitOnSignal(int)
{
    const char byte = 1;
    if (::write(g_quitSocket[1], &byte, 1) < 0) {
        // The loop is ending already.
    }
}

static void quitCleanlyOnSignals(QCoreApplication &app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_quitSocket) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_quitSocket[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
    struct sigaction action = {};
    action.sa_handler = quitOnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    quitCleanlyOnSignals(app);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Simulated HelmBoard and WayBoard on a pseudo-terminal, for trying Cubelogic_Downloader without an aircraft."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("link"),
                                 QStringLiteral("Path of the link to the pseudo-terminal (default ~/.cubelogic-sim-tty)."),
                                 QStringLiteral("[link]"));
    const QCommandLineOption configureOption(QStringLiteral("configure"),
                                             QStringLiteral("Write the link into the program's settings as its port."));
    const QCommandLineOption passThroughOption(
        QStringLiteral("pass-through"),
        QStringLiteral("The HelmBoard is reached only through the WayBoard's pass-through; debug texts, board errors "
                       "and a GPS receiver."));
    const QCommandLineOption lensBoardOption(QStringLiteral("lens-board"),
                                             QStringLiteral("A LensBoard with its bootloader alone on the line."));
    const QCommandLineOption partialOsdOption(QStringLiteral("partial-osd"),
                                              QStringLiteral("The WayBoard sends its OSD data as partial records."));
    const QCommandLineOption flightCycleOption(
        QStringLiteral("flight-cycle"),
        QStringLiteral("Raise the HelmBoard's start flag for <seconds> and clear it for <seconds> in turn."),
        QStringLiteral("seconds"));
    const QCommandLineOption waypointsFullOption(QStringLiteral("waypoints-full"),
                                                 QStringLiteral("The WayBoard answers every point with \"list full\"."));
    const QCommandLineOption waypointsSilentOption(QStringLiteral("waypoints-silent"),
                                                   QStringLiteral("The WayBoard answers no point."));
    parser.addOptions({configureOption, passThroughOption, lensBoardOption, partialOsdOption, flightCycleOption,
                       waypointsFullOption, waypointsSilentOption});
    // Unknown options and stray arguments end with a message, so that a typo
    // never becomes the name of the link.
    parser.process(app);
    const QStringList args = parser.positionalArguments();
    if (args.size() > 1)
        parser.showHelp(2);
    const bool configure = parser.isSet(configureOption);
    const bool passThrough = parser.isSet(passThroughOption);
    const bool lensBoard = parser.isSet(lensBoardOption);
    const bool partialOsd = parser.isSet(partialOsdOption);
    int flightCycle = 0;
    if (parser.isSet(flightCycleOption)) {
        bool ok = false;
        flightCycle = parser.value(flightCycleOption).toInt(&ok);
        if (!ok || flightCycle <= 0) {
            std::fprintf(stderr, "--flight-cycle takes a number of seconds above 0\n");
            return 2;
        }
    }
    const bool waypointsFull = parser.isSet(waypointsFullOption);
    const bool waypointsSilent = parser.isSet(waypointsSilentOption);
    const QString link = QFileInfo(args.isEmpty() ? QDir::home().filePath(".cubelogic-sim-tty") : args[0])
                             .absoluteFilePath();
    if (lensBoard) {
        sim::SimLensBoard lens(link);
        if (!lens.Start()) {
            std::fprintf(stderr, "could not open a pseudo-terminal\n");
            return 1;
        }
        std::printf("Simulated LensBoard on %s (device %s)\n", qPrintable(lens.DevicePath()),
                    qPrintable(lens.Boot.Pty.SlavePath()));
        if (configure)
            configureProgram(lens.DevicePath());
        std::fflush(stdout);
        return app.exec();
    }
    sim::SimBoards boards(link);
    if (!boards.Start()) {
        std::fprintf(stderr, "could not open a pseudo-terminal\n");
        return 1;
    }
    boards.Osd.Partial = partialOsd;
    QTimer flights;
    if (flightCycle > 0) {
        QObject::connect(&flights, &QTimer::timeout, [&boards] { boards.Osd.SetStartFlag(!boards.Osd.StartFlag()); });
        flights.start(flightCycle * 1000);
    }
    boards.WayPoints.AnswerFull = waypointsFull;
    boards.WayPoints.Silent = waypointsSilent;
    std::unique_ptr<sim::SimPassThrough> pass;
    std::unique_ptr<sim::SimUbxReceiver> receiver;
    QTimer debugTexts;
    if (passThrough) {
        pass = std::make_unique<sim::SimPassThrough>(boards);
        // Lamps: HelmBoard, SpinBoard and WayBoard present, HelmBoard and WayBoard in error.
        boards.Helm.statusBits = boards.Way.statusBits = 0x0507;
        boards.Helm.version[5] = 0x21;
        boards.Helm.version[6] = 0x08;
        boards.Way.version[5] = 0x05;
        // The WayBoard has a GPS receiver to pass the line through to ("-> ZUZUR").
        boards.Way.version[9] = char(boards.Way.version[9] | 0x02);
        receiver = std::make_unique<sim::SimUbxReceiver>(boards, *pass);
        QObject::connect(&debugTexts, &QTimer::timeout, [&pass, line = 0]() mutable {
            static const std::uint8_t kFlags[] = {0x00, 0x08, 0x02, 0x04};
            static const char *const kTexts[] = {"GPS fix 3D, 9 sats", "Baro 1013.2 hPa", "Compass not calibrated",
                                                 "Low voltage 10.9 V"};
            pass->SendDebugText(kFlags[line % 4], QByteArray("#") + QByteArray::number(line) + " " + kTexts[line % 4]);
            ++line;
        });
        debugTexts.start(1500);
    }
    // The HelmBoard's JetiBox mode: screens once the program asks for it.
    sim::SimJetiBox jetiBox(boards);
    jetiBox.RunOnRequest();
    // Analog values that move on every debug record at the smallest interval
    // (50 ms), on both boards, so the live views have something to show.
    QTimer attitude;
    int tick = 0;
    QObject::connect(&attitude, &QTimer::timeout, [&] {
        ++tick;
        for (std::size_t i = 0; i < 32; ++i)
            boards.Helm.analog[i] = boards.Way.analog[i] = std::int16_t((tick * (int(i) + 1)) % 1000);
    });
    attitude.start(50);
    std::printf("Simulated boards on %s (device %s)\n", qPrintable(boards.DevicePath()), qPrintable(boards.Pty.SlavePath()));
    if (configure)
        configureProgram(boards.DevicePath());
    std::fflush(stdout);
    return app.exec();
}
