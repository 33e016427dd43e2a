// The link must never be what limits the boards' traffic. The benchmarks take
// received bytes through the whole receiving path (the packet splitter, the
// delivery, the check and decoding of each frame, the dispatch to a handler)
// and set the time that takes beside the time the same bytes take on a
// 1,000,000 baud line at 10 bits a byte (start, 8 data, stop). The ratio
// "wire time / processing time" must be at least 1000 for the 66-byte live
// record, whether a read brings whole frames or single bytes.
//
//   BM_Link_Record/<record>/<bytes a read>   a frame of the record (66 or 1122
//       bytes) again and again, read whole (0), by 7 bytes or byte by byte
//   BM_Link_Pty/<paced>   66-byte frames written by the other side of a
//       pseudo-terminal and read by the port: one frame per wire time of a
//       frame (1), or all at once (0). The kernel's pseudo-terminal and the
//       wake-ups bound this case, not the link, so in the same run the same
//       bytes are also taken by a plain blocking read() loop on the same
//       terminal. Goal, at the line's pace (as the boards send): the last
//       frame reaches its handler within 1.5 times the time the plain loop
//       takes to its last byte. All at once, decoding 500 frames costs about
//       as much as the kernel's whole transfer, so that ratio is reported
//       only; the record cases hold the decoding's own goal. Both report the
//       CPU time beside the plain loop's too
//   BM_Link_RawStream/<bytes a read>   one second of the polling's mixed
//       traffic (debug data, display, a series name)
//
//   link_bench [benchmark flags]
//
// Closes with one line per case: "link: <case>: ratio <n> (goal >= <g>)",
// and for the paced pseudo-terminal "(goal <= 1.5)" on the ratio to the floor.
#include "BenchSummary.h"

#include "link/protocol/FrameLink.h"

#include "SimFrameCodec.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace boardlink;

namespace {

constexpr double kBitsPerByte = 10;   // start + 8 data + 1 stop bit
constexpr double kLineBaud = 1000000;
constexpr double kGoal = 1000;
constexpr double kFloorGoal = 1.5;   // paced pseudo-terminal: time to the last frame / the plain read loop's

double wireSeconds(double bytes) { return bytes * kBitsPerByte / kLineBaud; }

QByteArray record(int size, int seed)
{
    QByteArray p(size, '\0');
    for (int i = 0; i < p.size(); ++i)
        p[i] = char(i * 37 + seed);
    return p;
}

// Hands `bytes` to the splitter `piece` bytes a read (0: all in one read);
// after a read that queued packets their deliveries run, as the event loop
// would run them (the loop's own cost per read is the pseudo-terminal's case).
void receive(FrameLink &link, const QByteArray &bytes, int piece)
{
    const int step = piece > 0 ? piece : int(bytes.size());
    const char *const data = bytes.constData();
    const int size = int(bytes.size());
    for (int at = 0; at < size; at += step) {
        const int n = std::min(step, size - at);
        link.ComDataPacket1.RxBuf(data + at, n);
        // Only a read with a carriage return can complete a packet.
        if (std::memchr(data + at, '\r', std::size_t(n)))
            while (link.ComDataPacket1.PendingPackets() > 0)
                QCoreApplication::sendPostedEvents();
    }
}

void setRatio(benchmark::State &state, double bytes)
{
    state.SetBytesProcessed(std::int64_t(bytes));
    state.counters["wire_over_cpu_1M"] = benchmark::Counter(wireSeconds(bytes), benchmark::Counter::kIsRate);
}

// range(0): record size; range(1): bytes a read (0: one whole frame a read).
void BM_Link_Record(benchmark::State &state)
{
    const int size = int(state.range(0));
    const int piece = int(state.range(1));
    const QByteArray frame = sim::EncodeFrame('D', HelmBoard, record(size, 7));
    FrameLink link;
    std::int64_t handled = 0, sum = 0;
    const auto data = link.Subscribe({'D'}, [&](FramePayload p) { ++handled; sum += p[p.size - 1]; });
    for (auto _ : state)
        receive(link, frame, piece);
    benchmark::DoNotOptimize(sum);
    if (handled != state.iterations())
        state.SkipWithError("frames lost on the way");
    state.counters["frame_bytes"] = double(frame.size());
    setRatio(state, double(state.iterations()) * double(frame.size()));
}
BENCHMARK(BM_Link_Record)
    ->ArgsProduct({{66, 1122}, {0, 7, 1}})
    ->ArgNames({"record", "read"})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Writes `frames` copies of `frame` into `master`: one per wire time of a
// frame when `paced`, otherwise all in one write.
void writeFrames(int master, const QByteArray &frame, int frames, bool paced)
{
    const auto frameTime = std::chrono::nanoseconds(std::int64_t(wireSeconds(double(frame.size())) * 1e9));
    QByteArray all;
    if (!paced)
        for (int i = 0; i < frames; ++i)
            all += frame;
    auto next = std::chrono::steady_clock::now();
    for (int i = 0; i < (paced ? frames : 1); ++i) {
        const QByteArray &bytes = paced ? frame : all;
        for (qsizetype at = 0; at < bytes.size();) {
            const ssize_t n = write(master, bytes.constData() + at, std::size_t(bytes.size() - at));
            if (n <= 0)
                return;
            at += n;
        }
        next += frameTime;
        if (paced)
            std::this_thread::sleep_until(next);
    }
}

struct Spent {
    double cpu = 0, wall = 0;
};

double wallSeconds() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// The floor: CPU and wall time of a thread that takes `bytes` bytes off the
// terminal side with plain blocking reads, nothing done with them, from the
// writer's start to the last byte (negative: lost).
Spent plainRead(int slave, qsizetype bytes, const std::function<void()> &write)
{
    // The port leaves reads that return at once; the floor's reads block
    // until a byte is there.
    termios saved{};
    tcgetattr(slave, &saved);
    termios blocking = saved;
    blocking.c_cc[VMIN] = 1;
    blocking.c_cc[VTIME] = 0;
    tcsetattr(slave, TCSANOW, &blocking);
    const double before = threadCpuSeconds();
    const double started = wallSeconds();
    std::thread writer(write);
    char buffer[4096];
    qsizetype taken = 0;
    while (taken < bytes) {
        const ssize_t n = read(slave, buffer, sizeof buffer);
        if (n <= 0)
            break;
        taken += n;
    }
    const Spent spent{threadCpuSeconds() - before, wallSeconds() - started};
    writer.join();
    tcsetattr(slave, TCSANOW, &saved);
    return taken == bytes ? spent : Spent{-1, -1};
}

// The port on the terminal side of a pseudo-terminal; a thread writes 66-byte
// frames into the other side. range(0): 1 paced at the line's rate, 0 at once.
void BM_Link_Pty(benchmark::State &state)
{
    const bool paced = state.range(0) != 0;
    constexpr int kFrames = 500;
    int master = -1, slave = -1;
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    FrameLink link;
    link.ComPort1.SetPort(QString::fromLocal8Bit(name));
    if (!link.ComPort1.Open()) {
        state.SkipWithError("the port did not open");
        close(master);
        close(slave);
        return;
    }
    const QByteArray frame = sim::EncodeFrame('D', HelmBoard, record(66, 7));
    std::atomic<int> handled{0};
    const auto data = link.Subscribe({'D'}, [&](FramePayload) { ++handled; });
    const auto write = [&] { writeFrames(master, frame, kFrames, paced); };
    double wire = 0, cpu = 0, wall = 0;
    Spent floor;
    for (auto _ : state) {
        // The floor first, on the same terminal; the port reads nothing
        // meanwhile, as no events are processed.
        const Spent plain = plainRead(slave, qsizetype(kFrames) * frame.size(), write);
        if (plain.cpu < 0) {
            state.SkipWithError("the plain read loop lost bytes");
            break;
        }
        handled = 0;
        const double cpuBefore = threadCpuSeconds();
        const double started = wallSeconds();
        std::thread writer(write);
        // The event loop sleeps until the port has bytes; the timer only
        // bounds a run that lost frames.
        QDeadlineTimer deadline(30000);
        QTimer wake;
        wake.start(100);
        while (handled < kFrames && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        const double waited = wallSeconds() - started;
        wake.stop();
        const double used = threadCpuSeconds() - cpuBefore;
        writer.join();
        if (handled < kFrames) {
            state.SkipWithError("frames lost on the way");
            break;
        }
        state.SetIterationTime(used);
        wire += wireSeconds(double(kFrames) * double(frame.size()));
        cpu += used;
        wall += waited;
        floor.cpu += plain.cpu;
        floor.wall += plain.wall;
    }
    link.ComPort1.Close();
    close(master);
    close(slave);
    state.counters["wire_over_cpu_1M"] = cpu > 0 ? wire / cpu : 0;
    state.counters["cpu_over_plain_read"] = floor.cpu > 0 ? cpu / floor.cpu : 0;
    state.counters["wall_over_plain_read"] = floor.wall > 0 ? wall / floor.wall : 0;
}
BENCHMARK(BM_Link_Pty)->ArgName("paced")->Arg(1)->Arg(0)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// One second of what the boards send while the hub polls at its smallest
// intervals: 20 debug-data frames (50 ms), 4 display frames (250 ms) and a
// series name, framed by the boards' own codec.
struct Stream {
    QByteArray bytes;
    int frames = 0;
    Stream()
    {
        for (int i = 0; i < 20; ++i) {
            bytes += sim::EncodeFrame('D', HelmBoard, record(66, i));
            ++frames;
            if (i % 5 == 4) {
                bytes += sim::EncodeFrame('H', HelmBoard, record(80, i));
                ++frames;
            }
        }
        bytes += sim::EncodeFrame('A', HelmBoard, QByteArray(1, char(3)) + QByteArray("Analog 3        "));
        ++frames;
    }
};

// range(0): bytes a read (64: a USB serial adapter's packet; 1: the worst case).
void BM_Link_RawStream(benchmark::State &state)
{
    const Stream stream;
    const int chunk = int(state.range(0));
    FrameLink link;
    std::int64_t handled = 0, sum = 0;
    const auto data = link.Subscribe({'D'}, [&](FramePayload p) { ++handled; sum += p[p.size - 1]; });
    const auto text = link.Subscribe({'H'}, [&](FramePayload p) { ++handled; sum += p[0]; });
    const auto labels = link.Subscribe({'A'}, [&](FramePayload p) { ++handled; sum += p[0]; });
    for (auto _ : state)
        receive(link, stream.bytes, chunk);
    benchmark::DoNotOptimize(sum);
    if (handled != state.iterations() * stream.frames)
        state.SkipWithError("frames lost on the way");
    setRatio(state, double(state.iterations()) * double(stream.bytes.size()));
}
BENCHMARK(BM_Link_RawStream)->Arg(64)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_EncodeFrame(benchmark::State &state)
{
    const QByteArray p = record(1122, 11);
    char out[FrameLength(1122)];
    for (auto _ : state) {
        const int n = BuildFrame('D', 1, reinterpret_cast<const std::uint8_t *>(p.constData()), std::size_t(p.size()), out);
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(state.iterations() * FrameLength(1122));
}
BENCHMARK(BM_EncodeFrame);

// One large frame, checked, decoded and dispatched (the splitter left out).
void BM_DecodeAndDispatch(benchmark::State &state)
{
    FrameLink link;
    std::uint64_t sum = 0;
    const auto data = link.Subscribe({'D'}, [&](FramePayload p) { sum += p.data[p.size - 1]; });
    const QByteArray frame = sim::EncodeFrame('D', 1, record(1122, 11));
    const QByteArray packet = frame.mid(1, frame.size() - 4);
    for (auto _ : state)
        link.ComDataPacket1Packet(packet);
    benchmark::DoNotOptimize(sum);
    setRatio(state, double(state.iterations()) * double(frame.size()));
}
BENCHMARK(BM_DecodeAndDispatch)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    struct Case {
        const char *bench;
        const char *text;
        bool goal;        // the wire ratio's goal
        bool floorGoal;   // the pseudo-terminal's goal, to its floor
    };
    const Case cases[] = {
        {"BM_Link_Record/record:66/read:0/real_time", "66-byte record, whole frames", true, false},
        {"BM_Link_Record/record:66/read:7/real_time", "66-byte record, 7 bytes a read", true, false},
        {"BM_Link_Record/record:66/read:1/real_time", "66-byte record, byte by byte", true, false},
        {"BM_Link_Record/record:1122/read:0/real_time", "1122-byte record, whole frames", false, false},
        {"BM_Link_Record/record:1122/read:7/real_time", "1122-byte record, 7 bytes a read", false, false},
        {"BM_Link_Record/record:1122/read:1/real_time", "1122-byte record, byte by byte", false, false},
        {"BM_Link_Pty/paced:1/iterations:5/manual_time", "pseudo-terminal, 66-byte frames at the line's pace", false, true},
        {"BM_Link_Pty/paced:0/iterations:5/manual_time", "pseudo-terminal, 500 66-byte frames at once", false, false},
        {"BM_Link_RawStream/64/real_time", "polling traffic, 64 bytes a read", false, false},
        {"BM_Link_RawStream/1/real_time", "polling traffic, byte by byte", false, false},
    };
    std::printf("ratio = wire time at 1,000,000 baud, 10 bits a byte / processing time\n");
    for (const Case &c : cases) {
        const auto *r = reporter.Find(c.bench);
        if (!r || !r->counters.count("wire_over_cpu_1M"))
            continue;
        const double ratio = r->counters.at("wire_over_cpu_1M");
        if (c.goal)
            std::printf("link: %s: ratio %.0f (goal >= %.0f: %s)\n", c.text, ratio, kGoal, ratio >= kGoal ? "met" : "missed");
        else
            std::printf("link: %s: ratio %.0f (reported)\n", c.text, ratio);
        if (r->counters.count("wall_over_plain_read")) {
            const double toFloor = r->counters.at("wall_over_plain_read");
            if (c.floorGoal)
                std::printf("link: %s, time to the last frame / a plain read() loop's to the last byte: ratio %.2f (goal <= %.1f: %s)\n",
                            c.text, toFloor, kFloorGoal, toFloor <= kFloorGoal ? "met" : "missed");
            else
                std::printf("link: %s, time to the last frame / a plain read() loop's to the last byte: ratio %.2f (reported)\n",
                            c.text, toFloor);
            std::printf("link: %s, CPU time / a plain read() loop's: ratio %.2f (reported)\n", c.text,
                        r->counters.at("cpu_over_plain_read"));
        }
    }
    return 0;
}
