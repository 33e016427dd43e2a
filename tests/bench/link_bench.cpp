// The link must never be what limits the boards' traffic. BM_Link_RawStream
// takes raw received bytes through the whole receiving path (the packet
// splitter, the queued delivery, the check and decoding of each frame, the
// dispatch to the handlers) beside its floor: the time those bytes take on
// the wire at 11 bits a byte (start, 8 data, 2 stop) at 57600 and at
// 1,000,000 baud. The ratio "wire time / processing time" must stay far above 1.
//
//   link_bench [benchmark flags]
//
// Closes with one summary line: figures and ratios.
#include "BenchSummary.h"

#include "link/protocol/FrameLink.h"

#include "SimFrameCodec.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>

using namespace boardlink;

namespace {

constexpr double kBitsPerByte = 11;   // start + 8 data + 2 stop bits
constexpr double kSlowBaud = 57600;
constexpr double kFastBaud = 1000000;

QByteArray payload(int size, int seed)
{
    QByteArray p(size, '\0');
    for (int i = 0; i < p.size(); ++i)
        p[i] = char(i * 37 + seed);
    return p;
}

// One second of what the boards send while the hub polls at its smallest
// intervals: 20 debug-data frames (50 ms), 4 display frames (250 ms) and a
// series name, framed by the boards' own codec.
struct Stream {
    QByteArray bytes;
    int frames = 0;
    Stream()
    {
        for (int i = 0; i < 20; ++i) {
            bytes += sim::EncodeFrame('D', HelmBoard, payload(66, i));
            ++frames;
            if (i % 5 == 4) {
                bytes += sim::EncodeFrame('H', HelmBoard, payload(80, i));
                ++frames;
            }
        }
        bytes += sim::EncodeFrame('A', HelmBoard, QByteArray(1, char(3)) + QByteArray("Analog 3        "));
        ++frames;
    }
};

void deliverPackets(FrameLink &link)
{
    // The packets are delivered from queued calls, as the event loop would.
    do
        QCoreApplication::sendPostedEvents();
    while (link.ComDataPacket1.PendingPackets() > 0);
}

// range(0): bytes per read of the port (64: a USB serial adapter's packet; 1: the worst case).
void BM_Link_RawStream(benchmark::State &state)
{
    const Stream stream;
    const int chunk = int(state.range(0));
    FrameLink link;
    std::int64_t handled = 0, sum = 0;
    const auto data = link.Subscribe({'D'}, [&](FramePayload p) { ++handled; sum += p[p.size - 1]; });
    const auto text = link.Subscribe({'H'}, [&](FramePayload p) { ++handled; sum += p[0]; });
    const auto labels = link.Subscribe({'A'}, [&](FramePayload p) { ++handled; sum += p[0]; });
    for (auto _ : state) {
        for (int at = 0; at < stream.bytes.size(); at += chunk) {
            link.ComDataPacket1.RxBuf(stream.bytes.constData() + at, int(std::min<qsizetype>(chunk, stream.bytes.size() - at)));
            deliverPackets(link);
        }
    }
    benchmark::DoNotOptimize(sum);
    const double bytes = double(state.iterations()) * double(stream.bytes.size());
    if (handled != state.iterations() * stream.frames)
        state.SkipWithError("frames lost on the way");
    state.SetBytesProcessed(std::int64_t(bytes));
    state.counters["stream_bytes"] = double(stream.bytes.size());
    state.counters["frames"] = stream.frames;
    // Wire seconds per second of processing: the ratio "wire time / processing time".
    state.counters["wire_over_cpu_57600"] = benchmark::Counter(bytes * kBitsPerByte / kSlowBaud, benchmark::Counter::kIsRate);
    state.counters["wire_over_cpu_1M"] = benchmark::Counter(bytes * kBitsPerByte / kFastBaud, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Link_RawStream)->Arg(64)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_EncodeFrame(benchmark::State &state)
{
    const QByteArray p = payload(1122, 11);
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
    const QByteArray frame = sim::EncodeFrame('D', 1, payload(1122, 11));
    const QByteArray packet = frame.mid(1, frame.size() - 4);
    for (auto _ : state)
        link.ComDataPacket1Packet(packet);
    benchmark::DoNotOptimize(sum);
    state.SetBytesProcessed(state.iterations() * frame.size());
    state.counters["wire_over_cpu_1M"] = benchmark::Counter(double(state.iterations()) * frame.size() * kBitsPerByte / kFastBaud,
                                                            benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeAndDispatch)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const auto *typical = reporter.Find("BM_Link_RawStream/64/real_time");
    const auto *worst = reporter.Find("BM_Link_RawStream/1/real_time");
    if (!typical || !worst) {
        std::printf("summary: not every link benchmark ran\n");
        return 0;
    }
    const double bytes = typical->counters.at("stream_bytes");
    const double slowWire = bytes * kBitsPerByte / kSlowBaud, fastWire = bytes * kBitsPerByte / kFastBaud;
    std::printf("link: %.0f bytes (%.0f frames, one second of polling) through splitter, decode and dispatch in %.1f us "
                "(read by 64 bytes; %.1f us byte by byte); wire time %.1f ms at 57600 baud, %.2f ms at 1,000,000 baud "
                "(11 bits a byte); ratio wire time / processing time %.0f at 57600, %.0f at 1,000,000 (byte by byte: %.0f, %.0f)\n",
                bytes, typical->counters.at("frames"), typical->seconds * 1e6, worst->seconds * 1e6, slowWire * 1e3,
                fastWire * 1e3, slowWire / typical->seconds, fastWire / typical->seconds, slowWire / worst->seconds,
                fastWire / worst->seconds);
    return 0;
}
