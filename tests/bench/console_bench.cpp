// The debug console must keep up with the boards' debug texts with room to
// spare. Its floor: the frames carrying the texts, back to back on a 115200
// bit/s line at 11 bits a byte (start, 8 data, 2 stop). Goal: the console
// spends at most a tenth of a second on one second of such a line (ratio
// "wire time / processing time" of at least 10).
//
//   BM_Console_AddDebugText/<chars>: one record into the console (its text
//     screen), 22 characters of text (a frame of 40 characters on the line)
//     or 40 (a frame of 64).
//   BM_Console_Repaint: one full repaint of a console full of coloured text;
//     a shown console repaints at most once every TFDebugOutput::kRepaintMs.
//   BM_Console_RepaintEveryRecord/<chars>: a record and its own repaint, as it
//     would cost without that limit (for comparison).
//
// One second of line: records per second x record time + repaints per second
// x repaint time. Closes with one summary line: figures and ratios.
//
//   console_bench [benchmark flags]
#include "BenchSummary.h"

#include "hub/windows/UDebugOutput.h"
#include "platform/widgets/ComTerminal.h"

#include "SimFrameCodec.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

constexpr double kBitsPerByte = 11;
constexpr double kBaud = 115200;
constexpr double kGoal = 10;

// Records as boards send them: colour flags in turn, some without a line end.
std::vector<QByteArray> records(int textLength)
{
    static const std::uint8_t kFlags[] = {0x00, 0x02, 0x04, 0x08, 0x01, 0x00, 0x06, 0x0A};
    std::vector<QByteArray> out;
    for (int i = 0; i < 64; ++i) {
        QByteArray r(1, char(kFlags[i % 8]));
        for (int c = 0; c < textLength; ++c)
            r.append(char('A' + (i + c) % 26));
        r.append('\0');
        out.push_back(r);
    }
    return out;
}

int frameLength(int textLength) { return int(sim::EncodeFrame('0', 2, records(textLength).front()).size()); }

void add(TFDebugOutput &console, const QByteArray &r)
{
    console.AddDebugText({reinterpret_cast<const std::uint8_t *>(r.constData()), int(r.size())}, 2);
}

void BM_Console_AddDebugText(benchmark::State &state)
{
    const int textLength = int(state.range(0));
    const std::vector<QByteArray> recs = records(textLength);
    TFDebugOutput console;
    std::size_t i = 0;
    for (auto _ : state)
        add(console, recs[i++ % recs.size()]);
    state.counters["frame_chars"] = frameLength(textLength);
}
BENCHMARK(BM_Console_AddDebugText)->Arg(22)->Arg(40)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_Console_Repaint(benchmark::State &state)
{
    const std::vector<QByteArray> recs = records(40);
    TFDebugOutput console;
    console.show();
    for (int i = 0; i < 60; ++i)
        add(console, recs[size_t(i) % recs.size()]);
    console.Console->setUpdatesEnabled(true);   // as when the repaint pause ends
    QApplication::processEvents();
    for (auto _ : state)
        console.Console->viewport()->repaint();
}
BENCHMARK(BM_Console_Repaint)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_Console_RepaintEveryRecord(benchmark::State &state)
{
    const int textLength = int(state.range(0));
    const std::vector<QByteArray> recs = records(textLength);
    TFDebugOutput console;
    console.show();
    QApplication::processEvents();
    std::size_t i = 0;
    for (auto _ : state) {
        add(console, recs[i++ % recs.size()]);
        console.Console->setUpdatesEnabled(true);
        console.Console->viewport()->repaint();
    }
    state.counters["frame_chars"] = frameLength(textLength);
}
BENCHMARK(BM_Console_RepaintEveryRecord)->Arg(22)->Arg(40)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const auto *paint = reporter.Find("BM_Console_Repaint/real_time");
    if (!paint) {
        std::printf("summary: the repaint benchmark did not run\n");
        return 0;
    }
    const double paintsPerSecond = 1000.0 / TFDebugOutput::kRepaintMs;
    std::printf("console at %.0f bit/s (goal: wire time / processing time >= %.0f): repaint %.0f us, at most %.0f a second;",
                kBaud, kGoal, paint->seconds * 1e6, paintsPerSecond);
    for (const int text : {22, 40}) {
        const auto *rec = reporter.Find("BM_Console_AddDebugText/" + std::to_string(text) + "/real_time");
        const auto *every = reporter.Find("BM_Console_RepaintEveryRecord/" + std::to_string(text) + "/real_time");
        if (!rec)
            continue;
        const double chars = rec->counters.at("frame_chars");
        const double framesPerSecond = kBaud / (chars * kBitsPerByte);
        const double busy = framesPerSecond * rec->seconds + paintsPerSecond * paint->seconds;
        std::printf(" %.0f-char frames (%.0f a second): %.1f us per record, %.1f ms busy per second of line, ratio %.1f (%s)",
                    chars, framesPerSecond, rec->seconds * 1e6, busy * 1e3, 1.0 / busy, 1.0 / busy >= kGoal ? "met" : "NOT met");
        if (every)
            std::printf(", repainting every record: ratio %.1f", 1.0 / (framesPerSecond * every->seconds));
        std::printf(";");
    }
    std::printf("\n");
    return 0;
}
