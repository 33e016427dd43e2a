// Simulated boards on a pseudo-terminal, for trying the program without an
// aircraft: start it, then point the program's port at the path it prints
// (--configure does that in the program's settings).
#include "SimBoards.h"
#include "SimJetiBox.h"
#include "SimLensBoard.h"
#include "SimPassThrough.h"
#include "SimUbx.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTimer>

#include <cstdio>
#include <memory>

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

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool configure = args.removeAll(QStringLiteral("--configure")) > 0;
    // --pass-through: the link reaches the HelmBoard only through the
    // WayBoard's pass-through, the boards send debug texts and report errors.
    const bool passThrough = args.removeAll(QStringLiteral("--pass-through")) > 0;
    // --lens-board: a LensBoard with its bootloader alone on the line, for
    // the Lens-Board data commands and flashing ("Lens-Board_MEGA328*.hex").
    const bool lensBoard = args.removeAll(QStringLiteral("--lens-board")) > 0;
    // --partial-osd: the WayBoard sends its OSD data as partial records
    // (10 to 18: ranges, camera triggers...) in place of full ones.
    const bool partialOsd = args.removeAll(QStringLiteral("--partial-osd")) > 0;
    // --flight-cycle N: the HelmBoard's start flag is raised for N seconds
    // and cleared for N seconds in turn: flights and landings for the GPX log.
    int flightCycle = 0;
    if (const qsizetype at = args.indexOf(QStringLiteral("--flight-cycle")); at >= 0 && at + 1 < args.size()) {
        flightCycle = args[at + 1].toInt();
        args.remove(at, 2);
    }
    // --waypoints-full, --waypoints-silent: the WayBoard's point list answers
    // every point with 254 (full), or answers nothing.
    const bool waypointsFull = args.removeAll(QStringLiteral("--waypoints-full")) > 0;
    const bool waypointsSilent = args.removeAll(QStringLiteral("--waypoints-silent")) > 0;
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
