// A full firmware update of a 128 KiB image into the simulated WayBoard with
// the simulator throttled to the line speed (every byte takes its 11 bit
// times), at 57600, 115200 and 256000 bit/s. Reported against the wire-time
// lower bound, bytes on the wire / (bit rate / 11):
//   ratio_total    - the whole command, from the click to the port given back
//   ratio_transfer - erase and programming only
#include "link/flash/Bootloader.h"
#include "link/model/LinkNeeds.h"
#include "link/protocol/FrameLink.h"

#include "SimBootloader.h"
#include "platform/Delay.h"
#include "platform/Dialogs.h"
#include "../support/FakeLinkEnvironment.h"
#include "../support/ScriptedDialogs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace boardlink;

namespace {

// The terminal's text goes to `onText` instead of piling up over the runs.
struct BenchLinkEnv : FakeLinkEnvironment {
    // Set by each run to catch the line that starts with "\rTransmitting data........", which
    // marks the end of programming; empty texts never reach it.
    std::function<void(const QByteArray &)> onText;
    void TerminalWrite(const QByteArray &text, const QColor &) override
    {
        if (onText && !text.isEmpty())
            onText(text);
    }
};

// Gives the bootloader its answer to HighestTransferSpeed and collects its FlashStep texts through
// `onLine3`.
struct BenchFlashEnv : FlashEnvironment {
    bool highest = false;
    std::function<void(const QString &)> onLine3;   // the hub's display line 3
    bool HighestTransferSpeed() const override { return highest; }
};

} // namespace

// One full update per bit rate: a random 128 KiB image is turned into an Intel hex file by
// objcopy, and the scripted open dialog hands that file to the firmware-update click.
static void BM_FullUpdate128KiB(benchmark::State &state)
{
    const int speed = int(state.range(0));
    QTemporaryDir dir;
    QByteArray content(128 * 1024, '\0');
    // A fixed seed, so every bit rate flashes the same image.
    QRandomGenerator g(1);
    for (char &c : content)
        c = char(g.bounded(256));
    QFile bin(dir.filePath("fw.bin"));
    bin.open(QIODevice::WriteOnly);
    bin.write(content);
    bin.close();
    const QString hex = dir.filePath("Way-Board_bench.hex");
    // Needs objcopy on the path; without it the run is skipped, not failed.
    if (QProcess::execute("objcopy", {"-I", "binary", "-O", "ihex", bin.fileName(), hex}) != 0) {
        state.SkipWithError("objcopy failed");
        return;
    }

    for (auto _ : state) {
        // A new simulator each iteration, so its WireSeconds and the device's flash start from
        // nothing.
        sim::SimBootloader sim(dir.filePath("tty"));
        sim.Start();
        auto &way = sim.Devices[255] = sim::SimBootloader::MakeDevice(3);
        way.version = speed == 115200 ? "02" : speed == 256000 ? "30" : "10";
        sim.Throttled = true;

        BenchLinkEnv linkEnv;
        linkEnv.port = sim.DevicePath();
        BenchFlashEnv flashEnv;
        // Only the 57600 run forbids the highest transfer speed.
        flashEnv.highest = speed != 57600;
        FrameLink link(&linkEnv);
        link.ComPort1.SetPort(linkEnv.port);
        link.ComPort1.Open();
        Bootloader boot(link, &flashEnv);
        // The lambda reads `onLine3` when the step arrives, so it can be assigned further down.
        QObject::connect(&boot, &Bootloader::FlashStep, &boot, [&flashEnv](const QString &step) {
            if (flashEnv.onLine3)
                flashEnv.onLine3(step);
        });
        platform::ScopedScriptedDialogs dialogs;
        dialogs.openNames.push_back(hex);

        QElapsedTimer clock;
        qint64 eraseStart = 0, programEnd = 0;
        double wireAtErase = 0, wireAtEnd = 0;
        // "Erasing..." opens the transfer window: the wall clock and the simulator's wire seconds
        // are both noted.
        flashEnv.onLine3 = [&](const QString &t) {
            if (t == "Erasing...") {
                eraseStart = clock.nsecsElapsed();
                wireAtErase = sim.WireSeconds;
            }
        };
        linkEnv.onText = [&](const QByteArray &t) {
            if (t.startsWith("\rTransmitting data........")) {
                programEnd = clock.nsecsElapsed();
                wireAtEnd = sim.WireSeconds;
            }
        };
        // Zeroed right before the click, so the wire time counts this command only.
        sim.WireSeconds = 0;
        clock.start();
        boot.BFirmwareupdateClick();
        // The wall time is read as soon as the click handler returns.
        const double wall = clock.nsecsElapsed() / 1e9;
        state.SetIterationTime(wall);

        // Only the first content.size() bytes of the flash are compared with the image.
        if (!boot.UpdateSucceeded || sim.Devices[255].flash.left(content.size()) != content) {
            state.SkipWithError("update failed");
            return;
        }
        state.counters["wire_s"] = sim.WireSeconds;
        state.counters["wall_s"] = wall;
        state.counters["ratio_total"] = wall / sim.WireSeconds;
        // Wall time over wire time between erase and end of programming, e.g. 12 s of wall over 10
        // s of wire gives 1.2.
        state.counters["ratio_transfer"] = ((programEnd - eraseStart) / 1e9) / (wireAtEnd - wireAtErase);
        // The line speed of the last 'B' request the simulator saw, 0 when there was none.
        state.counters["line_bps"] = sim.LastOf('B') ? sim.LastOf('B')->lineSpeed : 0;
    }
}
// With manual time, the reported time is the wall time set by SetIterationTime.
BENCHMARK(BM_FullUpdate128KiB)->Arg(57600)->Arg(115200)->Arg(256000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
